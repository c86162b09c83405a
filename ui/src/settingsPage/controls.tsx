// The settings page's small controls: a row of choices and a labelled switch.
export function Choices<T extends string | number>({
  options,
  value,
  onChoose,
  label,
  disabled,
}: {
  options: ReadonlyArray<{ value: T; text: string; label?: string }>;
  value: T;
  onChoose: (value: T) => void;
  label?: string;
  disabled?: boolean;
}) {
  return (
    <div className="quick-choice" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={String(option.value)}
          type="button"
          disabled={disabled}
          aria-pressed={option.value === value}
          aria-label={option.label}
          onClick={() => onChoose(option.value)}
        >
          {option.text}
        </button>
      ))}
    </div>
  );
}

export function Switch({ text, checked, disabled, onChange }: { text: string; checked: boolean; disabled?: boolean; onChange: () => void }) {
  return (
    <label className="quick-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={onChange} />
      <span>{text}</span>
    </label>
  );
}
