// The application mark, drawn from the same file the desktop uses as its icon.
export function AppMark({ size }: { size: number }) {
  return <img className="app-mark" src="/mark.svg" width={size} height={size} alt="" aria-hidden="true" draggable={false} />;
}
