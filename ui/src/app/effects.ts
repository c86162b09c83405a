import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import type { AdditionalSnapshot, TrayPayload } from "../bridge/types";
import type { CoreCard } from "../readings/types";
import { maxTimerMs } from "../scheduler/engine";
import type { Settings } from "../settings/settings";
import { HeightRequests, measurePanelHeight } from "../wake/height";
import { nextDisplayChange, wakeDeadline } from "../wake/schedule";

const tickMs = 30_000;
const messageLifeMs = 8_000;

// The panel's passing message: shown until replaced, cleared, or for 8 s.
export function useTransientMessage(): [string, (message: string) => void] {
  const [message, setMessageState] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const setMessage = useCallback((next: string) => {
    clearTimeout(timer.current);
    setMessageState(next);
    if (next) timer.current = setTimeout(() => setMessageState(""), messageLifeMs);
  }, []);
  return [message, setMessage];
}

// Redraws every 30 s while the document is visible, on focus, and at the next
// moment something shown changes by itself (a reset, an expiry).
export function useClock(settings: Settings, records: readonly CoreCard[], snapshots: readonly AdditionalSnapshot[], now: number) {
  const [, setTicks] = useState(0);
  const tick = () => setTicks((count) => count + 1);
  useEffect(() => {
    let interval: ReturnType<typeof setInterval> | undefined;
    const start = () => {
      clearInterval(interval);
      interval = document.visibilityState === "hidden" ? undefined : setInterval(tick, tickMs);
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") tick();
      start();
    };
    start();
    window.addEventListener("focus", tick);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(interval);
      window.removeEventListener("focus", tick);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  const next = nextDisplayChange(settings, records, snapshots, now);
  useEffect(() => {
    if (next === null) return;
    const timer = setTimeout(tick, Math.min(maxTimerMs, Math.max(1, next - Date.now())));
    return () => clearTimeout(timer);
  }, [next]);
  return { nextDisplayChange: next, now: tick };
}

export const usageWakeEvent = "tessaline-usage-wake";

// Hands the next moment the page must run to the core, which fires the wake
// event then (even while the panel is hidden and its timers are held back).
export function useUsageWake(enabled: boolean, inputs: Array<number | null>, onWake: () => void) {
  const latest = useRef(onWake);
  latest.current = onWake;
  const sent = useRef<number | null | undefined>(undefined);
  useLayoutEffect(() => {
    if (!enabled) return;
    const listener = () => latest.current();
    window.addEventListener(usageWakeEvent, listener);
    return () => {
      window.removeEventListener(usageWakeEvent, listener);
      invokeCommand("set_usage_wake", { deadline: null }).catch(() => undefined);
    };
  }, [enabled]);
  const deadline = wakeDeadline(...inputs);
  useEffect(() => {
    if (!enabled || sent.current === deadline) return;
    sent.current = deadline;
    // A refused deadline is dropped; the next one replaces it.
    invokeCommand("set_usage_wake", { deadline }).catch(() => undefined);
  }, [enabled, deadline]);
}

export function usePanelHeight(
  rootRef: RefObject<HTMLElement | null>,
  page: string,
  sizesToContent: boolean,
  bridge: boolean,
  onFailure: () => void,
) {
  const latestFailure = useRef(onFailure);
  latestFailure.current = onFailure;
  const measureRef = useRef<() => void>(() => undefined);
  useEffect(() => {
    if (!bridge) return;
    const failed = () => latestFailure.current();
    if (!sizesToContent) {
      invokeCommand("resize_quick", {}).catch(failed);
      return;
    }
    const root = rootRef.current!;
    const requests = new HeightRequests((height) => invokeCommand("resize_quick", { height }), failed);
    let frame: number | undefined;
    const measure = () => {
      if (frame !== undefined) return;
      frame = requestAnimationFrame(() => {
        frame = undefined;
        requests.request(measurePanelHeight(root));
      });
    };
    measureRef.current = measure;
    requests.request(measurePanelHeight(root));
    const sizes = new ResizeObserver(measure);
    for (const name of ["quick-content", "quick-footer", "quick-rail"]) {
      const element = root.querySelector(`.${name}`);
      if (element) sizes.observe(element);
    }
    const rail = root.querySelector(".quick-rail");
    const railChanges = new MutationObserver(measure);
    if (rail) railChanges.observe(rail, { childList: true, subtree: true });
    // Dialogs come and go beside the panel's parts, and their content changes.
    const dialogChanges = new MutationObserver(measure);
    const watchDialogs = () => {
      for (const dialog of root.querySelectorAll(":scope > dialog")) dialogChanges.observe(dialog, { childList: true, subtree: true, attributes: true });
      measure();
    };
    const dialogArrivals = new MutationObserver(watchDialogs);
    dialogArrivals.observe(root, { childList: true });
    watchDialogs();
    window.addEventListener("focus", measure);
    return () => {
      if (frame !== undefined) cancelAnimationFrame(frame);
      sizes.disconnect();
      railChanges.disconnect();
      dialogChanges.disconnect();
      dialogArrivals.disconnect();
      window.removeEventListener("focus", measure);
      measureRef.current = () => undefined;
    };
  }, [bridge, sizesToContent, rootRef]);
  // The settings page asks for its own fixed height whatever its content.
  useEffect(() => measureRef.current(), [page]);
}

// Sends the menu-bar summary whenever it changes; a failure is shown only when no
// newer summary was sent meanwhile.
export function useTraySummary(bridge: boolean, payload: TrayPayload, onFailure: () => void) {
  const key = JSON.stringify(payload);
  const sequence = useRef(0);
  const latestFailure = useRef(onFailure);
  latestFailure.current = onFailure;
  useEffect(() => {
    if (!bridge) return;
    const mine = ++sequence.current;
    invokeCommand("set_tray_summary", JSON.parse(key) as TrayPayload).catch(() => {
      if (mine === sequence.current) latestFailure.current();
    });
  }, [bridge, key]);
}
