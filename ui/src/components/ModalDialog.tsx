import { X } from "lucide-react";
import { type ReactNode, useEffect, useId, useRef } from "react";
import { messages } from "../i18n/language";

export function ModalDialog({
  title,
  children,
  onClose,
  dismissible = true,
  className = "",
}: {
  title: string;
  children: ReactNode;
  onClose?: () => void;
  dismissible?: boolean;
  className?: string;
}) {
  const ref = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const latest = useRef({ onClose, dismissible, shown: true });
  latest.current = { onClose, dismissible, shown: true };
  const pressedOutside = useRef(false);

  useEffect(() => {
    const dialog = ref.current!;
    if (!dialog.open) dialog.showModal();
    const onCancel = (event: Event) => {
      event.preventDefault();
      if (latest.current.dismissible) latest.current.onClose?.();
    };
    const onClosed = () => {
      if (!latest.current.shown) return;
      if (latest.current.dismissible) latest.current.onClose?.();
      else if (dialog.isConnected) dialog.showModal();
    };
    // Escape never reaches anything else while a dialog that must stay is shown.
    const swallowEscape = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !latest.current.dismissible) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    dialog.addEventListener("cancel", onCancel);
    dialog.addEventListener("close", onClosed);
    document.addEventListener("keydown", swallowEscape, true);
    return () => {
      latest.current.shown = false;
      dialog.removeEventListener("cancel", onCancel);
      dialog.removeEventListener("close", onClosed);
      document.removeEventListener("keydown", swallowEscape, true);
      if (dialog.open) dialog.close();
    };
  }, []);

  const outside = (event: React.PointerEvent | React.MouseEvent) => {
    const rect = ref.current!.getBoundingClientRect();
    return (
      event.target === ref.current &&
      (event.clientX < rect.left || event.clientX > rect.right || event.clientY < rect.top || event.clientY > rect.bottom)
    );
  };

  return (
    <dialog
      ref={ref}
      className={`modal ${className}`.trim()}
      aria-labelledby={titleId}
      onPointerDown={(event) => {
        pressedOutside.current = outside(event);
      }}
      onClick={(event) => {
        if (pressedOutside.current && outside(event) && dismissible) onClose?.();
        pressedOutside.current = false;
      }}
    >
      <div className="modal-title">
        <h2 id={titleId}>{title}</h2>
        {dismissible ? (
          <button type="button" className="icon-button" aria-label={messages().common.closeDialog} onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      {children}
    </dialog>
  );
}

// A failure line in a dialog, scrolled into view when it appears or changes: a tall dialog in the
// narrow panel would otherwise keep it below the panel's edge.
export function DialogAlert({ children }: { children: string }) {
  const ref = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    ref.current?.scrollIntoView({ block: "nearest" });
  }, [children]);
  return (
    <p ref={ref} role="alert">
      {children}
    </p>
  );
}
