import { GripVertical } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import { moveInOrder } from "../catalog/catalog";
import { ModalDialog } from "../components/ModalDialog";
import { formatNumber } from "../i18n/format";
import { messages } from "../i18n/language";

// The core's text for a keyring item that may not be read without the user.
export const lockedPrefix = "Saved connection is locked.";

export function isLocked(error: string | undefined): boolean {
  return error?.startsWith(lockedPrefix) ?? false;
}

// "Unlock saved connection" for a connection whose error says the keyring keeps it locked.
export function UnlockControl({
  connectionId,
  name,
  error,
  buttonText,
  onUnlocked,
}: {
  connectionId: string;
  name: string;
  error: string | undefined;
  buttonText?: string;
  onUnlocked: () => void;
}) {
  const text = messages().connections.keychain;
  const [open, setOpen] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const [failure, setFailure] = useState("");
  if (!isLocked(error)) return null;
  const unlock = async () => {
    setWaiting(true);
    setFailure("");
    try {
      await invokeCommand("unlock_saved_connection", { connectionId });
      setOpen(false);
      onUnlocked();
    } catch {
      setFailure(text.refused);
    } finally {
      setWaiting(false);
    }
  };
  return (
    <>
      <button type="button" className="text-button" aria-label={text.unlockNamed(name)} onClick={() => setOpen(true)}>
        {buttonText ?? text.unlock}
      </button>
      {open ? (
        <ModalDialog title={text.title(name)} dismissible={!waiting} onClose={() => setOpen(false)}>
          <p>{text.intro}</p>
          <p>{text.continueNote}</p>
          <p>{text.allowNote}</p>
          {failure ? <p role="alert">{failure}</p> : null}
          <div className="modal-actions">
            <button type="button" className="primary" disabled={waiting} onClick={unlock}>
              {waiting ? text.waiting : text.continue}
            </button>
          </div>
        </ModalDialog>
      ) : null}
    </>
  );
}

const dragThresholdPx = 4;
// A moved drag near the top or bottom edge of the panel's scroll area scrolls it by this much
// every frame, so that rows out of view can be reached.
export const edgeScrollZonePx = 35;
export const edgeScrollStepPx = 10;

interface Drag {
  id: string;
  pointer: number;
  x: number;
  y: number;
  moved: boolean;
  target?: string;
}

// Where the pointer is now, kept outside the drag state: it changes on every move.
interface Pointer {
  x: number;
  y: number;
}

// The scroll step for a pointer at (x, y) over the area `box`: up near its top, down near its
// bottom, nothing elsewhere or when the pointer is beside the area.
export function edgeScrollStep(box: { left: number; right: number; top: number; bottom: number }, x: number, y: number): number {
  if (x < box.left || x > box.right) return 0;
  if (y <= box.top + edgeScrollZonePx) return -edgeScrollStepPx;
  if (y >= box.bottom - edgeScrollZonePx) return edgeScrollStepPx;
  return 0;
}

// Reordering of one list of rows marked with data-reorder-id: drag a handle, or focus it and
// use the up and down arrow keys. `save` stores the new order and answers whether it was kept.
export function useReorder(list: string, order: readonly string[], nameOf: (id: string) => string, save: (order: string[]) => boolean) {
  const text = messages().connections;
  const [announcement, setAnnouncement] = useState("");
  const [drag, setDrag] = useState<Drag | undefined>();
  const dragRef = useRef<Drag | undefined>(undefined);
  const pointerRef = useRef<Pointer | undefined>(undefined);
  const setDragState = (next: Drag | undefined) => {
    dragRef.current = next;
    setDrag(next);
  };

  const move = (id: string, target: string) => {
    if (id === target) return;
    const next = moveInOrder(order, id, target);
    if (save(next)) {
      const position = next.indexOf(id) + 1;
      setAnnouncement(text.moved(nameOf(id), formatNumber(position), formatNumber(next.length)));
    } else {
      setAnnouncement(text.orderSaveFailed);
    }
  };

  const targetAt = (x: number, y: number) => {
    const row = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-reorder-id]");
    return row && row.dataset.reorderList === list ? row.dataset.reorderId : undefined;
  };

  // While a drag has moved, every frame scrolls the panel near its edges and follows the row
  // that comes under the still pointer.
  const scrolling = drag?.moved === true;
  useEffect(() => {
    if (!scrolling) return;
    let frame = requestAnimationFrame(function step() {
      const area = document.querySelector<HTMLElement>(".quick-scroll");
      const pointer = pointerRef.current;
      const current = dragRef.current;
      if (area && pointer && current) {
        const delta = edgeScrollStep(area.getBoundingClientRect(), pointer.x, pointer.y);
        if (delta !== 0) {
          const before = area.scrollTop;
          area.scrollTop = before + delta;
          const target = area.scrollTop !== before ? targetAt(pointer.x, pointer.y) : current.target;
          if (target !== current.target) setDragState({ ...current, target });
        }
      }
      frame = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(frame);
    // targetAt reads only the document and the list's name, which a drag does not change.
  }, [scrolling]);

  const handleProps = (id: string) => ({
    type: "button" as const,
    className: "reorder-handle",
    "aria-label": text.reorder(nameOf(id)),
    "aria-keyshortcuts": "ArrowUp ArrowDown",
    title: text.reorderTitle,
    onKeyDown: (event: React.KeyboardEvent<HTMLButtonElement>) => {
      if (event.key === "Escape" && dragRef.current) {
        setDragState(undefined);
        return;
      }
      if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
      event.preventDefault();
      const index = order.indexOf(id);
      const neighbour = order[event.key === "ArrowUp" ? index - 1 : index + 1];
      if (index === -1 || neighbour === undefined) return;
      const handle = event.currentTarget;
      move(id, neighbour);
      requestAnimationFrame(() => handle.isConnected && handle.focus());
    },
    onPointerDown: (event: React.PointerEvent<HTMLButtonElement>) => {
      if (event.button !== 0) return;
      event.currentTarget.focus();
      event.currentTarget.setPointerCapture?.(event.pointerId);
      pointerRef.current = { x: event.clientX, y: event.clientY };
      setDragState({ id, pointer: event.pointerId, x: event.clientX, y: event.clientY, moved: false });
    },
    onPointerMove: (event: React.PointerEvent<HTMLButtonElement>) => {
      const current = dragRef.current;
      if (!current || current.pointer !== event.pointerId) return;
      pointerRef.current = { x: event.clientX, y: event.clientY };
      const moved = current.moved || Math.hypot(event.clientX - current.x, event.clientY - current.y) >= dragThresholdPx;
      const target = moved ? targetAt(event.clientX, event.clientY) : undefined;
      if (moved !== current.moved || target !== current.target) setDragState({ ...current, moved, target });
    },
    onPointerUp: (event: React.PointerEvent<HTMLButtonElement>) => {
      const current = dragRef.current;
      if (!current || current.pointer !== event.pointerId) return;
      setDragState(undefined);
      const target = current.moved ? targetAt(event.clientX, event.clientY) : undefined;
      if (target) move(current.id, target);
    },
    onPointerCancel: () => setDragState(undefined),
    onBlur: () => dragRef.current && setDragState(undefined),
  });

  const rowProps = (id: string) => {
    const dragging = drag?.moved && drag.id === id;
    const drop = drag?.moved && drag.target === id && drag.id !== id;
    return {
      "data-reorder-id": id,
      "data-reorder-list": list,
      ...(dragging ? { "data-dragging": "" } : {}),
      ...(drop ? { "data-drop": order.indexOf(drag.id) < order.indexOf(id) ? "after" : "before" } : {}),
    };
  };

  return { announcement, handleProps, rowProps };
}

export function ReorderHandle(props: ReturnType<ReturnType<typeof useReorder>["handleProps"]>) {
  return (
    <button {...props}>
      <GripVertical size={14} aria-hidden="true" />
    </button>
  );
}

export function Announcement({ text }: { text: string }) {
  return (
    <p className="reorder-announcement" role="status" aria-live="polite">
      {text}
    </p>
  );
}
