import { ChevronDown } from "lucide-react";
import { type KeyboardEvent, useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

export interface SelectOption {
  value: string;
  text: string;
  lang?: string;
  disabled?: boolean;
}

const maxListHeight = 230;
const edgeMargin = 8;
const gap = 4;
const optionHeight = 32;
const typeAheadMs = 650;

// The type-ahead search: repeating one letter cycles through the options that
// begin with it; a longer text is matched from the current option on.
export function typeAheadMatch(options: readonly SelectOption[], current: number, search: string): number {
  const enabled = options.map((option, index) => ({ option, index })).filter(({ option }) => !option.disabled);
  if (enabled.length === 0 || search.length === 0) return -1;
  const lower = search.toLowerCase();
  const repeated = [...lower].every((char) => char === lower[0]);
  const needle = repeated ? lower[0] : lower;
  const startAt = Math.max(0, enabled.findIndex(({ index }) => index === current));
  const offset = repeated ? 1 : 0;
  for (let step = 0; step < enabled.length; step += 1) {
    const { option, index } = enabled[(startAt + offset + step) % enabled.length];
    if (option.text.toLowerCase().startsWith(needle)) return index;
  }
  return -1;
}

export function AppSelect({
  options,
  value,
  onChange,
  disabled = false,
  label,
}: {
  options: SelectOption[];
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  label: string;
}) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<{ left: number; top: number; width: number; up: boolean }>();
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const search = useRef({ text: "", at: 0 });
  const listId = useId();
  const selected = options.findIndex((option) => option.value === value);
  const firstEnabled = options.findIndex((option) => !option.disabled);

  const close = () => setOpen(false);
  const openList = () => {
    button.current?.focus();
    setActive(selected >= 0 && !options[selected].disabled ? selected : firstEnabled);
    setOpen(true);
  };
  const choose = (index: number) => {
    if (index < 0 || options[index].disabled) return;
    onChange(options[index].value);
    close();
  };

  useEffect(() => {
    if (disabled) close();
  }, [disabled]);

  useLayoutEffect(() => {
    if (!open) return;
    const position = () => {
      const rect = button.current!.getBoundingClientRect();
      const below = window.innerHeight - rect.bottom - edgeMargin;
      const above = rect.top - edgeMargin;
      const up = below < Math.min(maxListHeight, optionHeight * options.length) && above > below;
      setPlace({ left: rect.left, width: rect.width, top: up ? rect.top - gap : rect.bottom + gap, up });
    };
    position();
    const onScroll = (event: Event) => {
      if (!list.current?.contains(event.target as Node)) position();
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !list.current?.contains(target)) close();
    };
    window.addEventListener("resize", position);
    window.addEventListener("scroll", onScroll, true);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("resize", position);
      window.removeEventListener("scroll", onScroll, true);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, [open, options.length]);

  useEffect(() => {
    if (open && active >= 0) list.current?.children[active]?.scrollIntoView({ block: "nearest" });
  }, [open, active]);

  const move = (from: number, direction: 1 | -1) => {
    for (let index = from + direction; index >= 0 && index < options.length; index += direction) {
      if (!options[index].disabled) return index;
    }
    return from;
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Tab") return close();
    if (event.key === "Escape") {
      if (open) {
        event.preventDefault();
        event.stopPropagation();
        close();
      }
      return;
    }
    if (event.ctrlKey || event.metaKey || firstEnabled === -1) return;
    const lastEnabled = options.length - 1 - [...options].reverse().findIndex((option) => !option.disabled);
    const current = open ? active : selected;
    switch (event.key) {
      case "Enter":
      case " ":
        event.preventDefault();
        if (open) choose(active);
        else openList();
        return;
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        const next = move(current, event.key === "ArrowDown" ? 1 : -1);
        if (open) setActive(next);
        else choose(next);
        return;
      }
      case "Home":
      case "End": {
        event.preventDefault();
        const next = event.key === "Home" ? firstEnabled : lastEnabled;
        if (open) setActive(next);
        else choose(next);
        return;
      }
    }
    if (event.key.length === 1 && !event.altKey) {
      const now = performance.now();
      search.current = { text: now - search.current.at <= typeAheadMs ? search.current.text + event.key : event.key, at: now };
      const match = typeAheadMatch(options, current, search.current.text);
      if (match === -1) return;
      if (open) setActive(match);
      else choose(match);
    }
  };

  const container = button.current?.closest("dialog") ?? document.body;
  return (
    <>
      <button
        ref={button}
        type="button"
        className="app-select"
        role="combobox"
        aria-label={label}
        aria-expanded={open}
        aria-controls={listId}
        aria-haspopup="listbox"
        disabled={disabled}
        onClick={() => (open ? close() : openList())}
        onBlur={(event) => {
          if (!list.current?.contains(event.relatedTarget as Node)) close();
        }}
        onKeyDown={onKeyDown}
      >
        <span lang={options[selected]?.lang}>{options[selected]?.text}</span>
        <ChevronDown size={14} aria-hidden="true" className="chevron" />
      </button>
      {open && place
        ? createPortal(
            <ul
              ref={list}
              id={listId}
              role="listbox"
              className="app-select-menu"
              aria-label={label}
              style={{
                position: "fixed",
                left: place.left,
                width: place.width,
                maxHeight: maxListHeight,
                ...(place.up ? { bottom: window.innerHeight - place.top } : { top: place.top }),
              }}
            >
              {options.map((option, index) => (
                <li
                  key={option.value}
                  role="option"
                  lang={option.lang}
                  aria-selected={index === selected}
                  aria-disabled={option.disabled || undefined}
                  className={index === active ? "is-active" : undefined}
                  onPointerEnter={() => !option.disabled && setActive(index)}
                  onPointerDown={(event) => event.preventDefault()}
                  onClick={() => choose(index)}
                >
                  {option.text}
                </li>
              ))}
            </ul>,
            container,
          )
        : null}
    </>
  );
}
