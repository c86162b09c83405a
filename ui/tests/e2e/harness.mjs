// Drives the built page (ui/dist) in Debian's Chromium with a scripted stand-in
// for the desktop bridge and a controlled clock.
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
// The policy the shell serves the page with (script and style from the page's own origin only).
export const contentSecurityPolicy =
  "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self'; script-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".txt": "text/plain" };

export function startServer() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
    const file = join(dist, path === "" ? "index.html" : path);
    if (!file.startsWith(dist) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": `${types[extname(file)] ?? "application/octet-stream"}; charset=utf-8`,
      "Content-Security-Policy": contentSecurityPolicy,
    });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }));
  });
}

const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// A browser with a fresh profile folder, removed again on close. The folder is also the browser's
// home: what Chromium keeps in the home whatever its profile (its crash reports' folder in
// ~/.config/chromium, the desktop settings' cache in ~/.cache/dconf) goes with it.
async function launchContext() {
  const profile = mkdtempSync(join(tmpdir(), "tessaline-chromium-"));
  const env = { ...process.env, HOME: profile };
  for (const name of ["XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"]) {
    delete env[name];
  }
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    args: chromiumArgs,
    env,
    viewport: { width: 420, height: 640 },
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A history answer with nothing recorded.
export const noHistory = (now) => ({
  periodDays: 30,
  available: false,
  partial: false,
  recordCount: 0,
  scannedAt: now,
  today: "2026-03-10",
  coverageStart: null,
  days: [],
  models: [],
});

export const consented = { legalVersion: "1.1-providers-7" };

// One recorded history day of `totalTokens`, all of them input.
export const historyDay = (date, totalTokens, estimatedCostUsd, extra = {}) => ({
  date,
  inputTokens: totalTokens,
  cachedInputTokens: 0,
  cacheWriteTokens: 0,
  outputTokens: 0,
  totalTokens,
  unpricedTokens: 0,
  estimatedCostUsd,
  unpricedModels: {},
  ...extra,
});

// A Codex reading with these windows, taken at `now`.
export const codexSnapshot = (now, metrics) => ({
  id: "codex",
  name: "Codex",
  plan: "plus",
  color: "",
  initials: "",
  spendToday: null,
  metrics,
  fetchedAt: now,
});
export const minute = 60_000;
export const hour = 60 * minute;

// Opens the panel. `reply(cmd, args, now)` answers each command with
// {ok, value} / {ok: false, error} (or a promise of one); every call is recorded
// with the page's time.
// `fixedTime` pins Date.now() while timers run in real time; `time` installs a
// paused clock that the test moves with page.clock.runFor. `beforeOpen(page)` runs
// before the page loads (to route its requests); `panelState` is the state of the
// panel element to wait for ("attached" while it may still be hidden, null for none).
export async function openPanel(
  url,
  { settings, reply = () => ({ ok: true, value: null }), time, fixedTime, bridge = true, beforeOpen, panelState = "visible" } = {},
) {
  const { context, close } = await launchContext();
  try {
    return await preparePanel(url, context, close, { settings, reply, time, fixedTime, bridge, beforeOpen, panelState });
  } catch (error) {
    await close(); // a page that never came up must not keep its browser running
    throw error;
  }
}

// Runs in the page before its own scripts (and before the test clock, whose timers it must not
// use): stored settings, a report of policy violations and the stand-in for the desktop bridge.
const pageSetUp = ({ settings: stored, bridge: withBridge }) => {
  if (stored) localStorage.setItem("tessaline.settings.v2", JSON.stringify(stored));
  document.addEventListener("securitypolicyviolation", (event) =>
    console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`),
  );
  // Counts the commands sent and those still waiting for their reply, for settle().
  const bridgeState = { sent: 0, pending: 0 };
  window.__tessalineBridgeState = bridgeState;
  window.__tessalinePost = (message) => {
    bridgeState.sent += 1;
    bridgeState.pending += 1;
    return window.__tessalineFake(message, Date.now()).finally(() => {
      bridgeState.pending -= 1;
    });
  };
  // One turn of the page's task queue and one rendered frame, neither controlled by the test
  // clock: size observers report during a frame, so work they start is seen by the next turn.
  const realSetTimeout = window.setTimeout.bind(window);
  const realFrame = window.requestAnimationFrame.bind(window);
  window.__tessalineTurn = () =>
    new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => realFrame(() => realSetTimeout(resolve, 0));
      channel.port2.postMessage(null);
    });
  if (withBridge) window.webkit = { messageHandlers: { tessaline: { postMessage: window.__tessalinePost } } };
};

async function preparePanel(url, context, close, { settings, reply, time, fixedTime, bridge, beforeOpen, panelState }) {
  // The clock is set while the browser shows no page, so that the page's clock starts exactly at
  // the given time: set on an open page, it would already have moved on by the time it is paused.
  for (const blank of context.pages()) await blank.close();
  await context.addInitScript(pageSetUp, { settings, bridge });
  if (fixedTime !== undefined) await context.clock.setFixedTime(fixedTime);
  if (time !== undefined) {
    await context.clock.install({ time });
    await context.clock.pauseAt(time);
  }
  const page = await context.newPage();
  const loading = new Set();
  page.on("request", (request) => loading.add(request));
  for (const done of ["requestfinished", "requestfailed"]) page.on(done, (request) => loading.delete(request));
  requestsInFlight.set(page, loading);
  const calls = [];
  const problems = [];
  const finishes = new Map();
  let nextChange = 1;
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.exposeFunction("__tessalineFake", async (message, now) => {
    calls.push({ cmd: message.cmd, args: message.args, now });
    if (message.cmd === "finish_connection_change") finishes.get(message.args.id)?.(message.args.saved);
    return (await reply(message.cmd, message.args ?? {}, now)) ?? { ok: true, value: null };
  });
  if (beforeOpen) await beforeOpen(page);
  await page.goto(url);
  if (panelState) await page.waitForSelector(".quick-panel", { state: panelState });
  // Plays the core's side of a connection change: sends {id, snapshot} on the command's ready
  // channel and answers with the page's `saved`, as the core waits for it before committing.
  const sendChange = async (args, snapshot = null) => {
    const id = nextChange++;
    const answered = new Promise((resolve) => finishes.set(id, resolve));
    await page.evaluate(
      ({ channel, message }) => window.dispatchEvent(new CustomEvent("tessaline-channel", { detail: { channel, index: 0, message } })),
      { channel: args.ready.channel, message: { id, snapshot } },
    );
    return answered;
  };
  return {
    page,
    calls,
    sendChange,
    problems,
    sent: (cmd) => calls.filter((call) => call.cmd === cmd),
    close,
  };
}

const requestsInFlight = new WeakMap();

// Bounds a wait that only a hang would exhaust.
const patience = 60_000;

// `promise`, or a failure saying `what` if it has not finished within the patience.
function bounded(promise, what) {
  let timer;
  const hang = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what)), patience);
  });
  return Promise.race([promise, hang]).finally(() => clearTimeout(timer));
}

// Waits until the page is quiet: every command it sent has its reply (but the `held` ones whose
// replies the test holds back on purpose), none of its requests is still loading (`requests:
// false` leaves out those a test holds back), and a few turns of its task queue pass without a
// new command.
export async function settle(page, { requests = true, held = 0 } = {}) {
  const deadline = Date.now() + patience;
  let quietTurns = 0;
  let lastSent = -1;
  while (quietTurns < 3) {
    if (Date.now() > deadline) {
      const loading = [...(requestsInFlight.get(page) ?? [])].map((request) => request.url());
      throw new Error(`the page did not settle (requests still loading: ${JSON.stringify(loading)})`);
    }
    const { sent, pending } = await bounded(
      page.evaluate(async () => {
        await window.__tessalineTurn();
        return window.__tessalineBridgeState;
      }),
      "the page did not settle",
    );
    const loading = requests ? requestsInFlight.get(page)?.size ?? 0 : 0;
    quietTurns = pending <= held && loading === 0 && sent === lastSent ? quietTurns + 1 : 0;
    lastSent = sent;
  }
}
