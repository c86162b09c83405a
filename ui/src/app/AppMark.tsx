export function AppMark({ size }: { size: number }) {
  return (
    <svg className="app-mark" width={size} height={size} viewBox="0 0 32 32" aria-hidden="true">
      <rect width="32" height="32" rx="8" fill="#efd85c" />
      <path d="M8 9h16v4h-6v12h-4V13H8z" fill="#202024" />
    </svg>
  );
}
