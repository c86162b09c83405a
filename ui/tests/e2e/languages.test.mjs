// The page in each of the six translated languages at the narrowest width: pictures kept as
// test artefacts, no cut text, no sideways scroll, and no English text the bundle translates.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";
import { runnerImport } from "vite";
import { codexSnapshot, consented, hour, minute, openPanel, settle, startServer } from "./harness.mjs";

const uiDir = fileURLToPath(new URL("../../", import.meta.url));
const pictures = "test-results/languages";
const nativeKeys = (await import("../../src/i18n/nativeKeys.json", { with: { type: "json" } })).default;

let server;
before(async () => {
  server = await startServer();
  mkdirSync(pictures, { recursive: true });
});
after(() => server?.close());

const load = async (file) => (await runnerImport(`${uiDir}src/i18n/${file}`, { configFile: false, logLevel: "silent", root: uiDir })).module;

// Every fixed text of a tree, by path.
function fixedLeaves(tree, path = "", out = new Map()) {
  for (const [key, value] of Object.entries(tree)) {
    const at = path ? `${path}.${key}` : key;
    if (typeof value === "string") out.set(at, value);
    else if (value && typeof value === "object") fixedLeaves(value, at, out);
  }
  return out;
}

// The English texts that must not show in a language: the fixed leaves and native texts the
// bundle translates, less every text the bundle itself uses (brand names, texts kept as they are).
async function englishLeft(id) {
  const { en } = await load("en.ts");
  const bundle = await load(`bundles/${id.replace("-", "")}.ts`);
  const tree = bundle[id.replace("-", "")];
  const english = fixedLeaves(en);
  const translated = fixedLeaves(tree);
  const own = new Set([...translated.values(), ...Object.values(bundle.native)].map((text) => text.trim()));
  const forbidden = new Set();
  for (const [path, text] of english) if (translated.get(path) !== text) forbidden.add(text.trim());
  for (const key of nativeKeys) if (bundle.native[key] !== key) forbidden.add(key.trim());
  for (const text of own) forbidden.delete(text);
  forbidden.delete("");
  return { forbidden: [...forbidden], tree, native: bundle.native };
}

// A text is left in English when it equals a forbidden text, or holds one that is a sentence.
const sentence = /[.!?…]$/;
function englishIn(texts, forbidden) {
  const sentences = forbidden.filter((text) => sentence.test(text) && text.includes(" "));
  const whole = new Set(forbidden);
  return [...new Set(texts.filter((text) => whole.has(text) || sentences.some((english) => text.includes(english))))];
}

// Mid-day local time, so "today" is the same day wherever the runner is.
const T0 = new Date(2026, 2, 10, 12, 0, 0).getTime();

const day = (date, totalTokens, estimatedCostUsd) => ({
  date,
  inputTokens: Math.round(totalTokens * 0.7),
  cachedInputTokens: 0,
  cacheWriteTokens: 0,
  outputTokens: Math.round(totalTokens * 0.3),
  totalTokens,
  unpricedTokens: 0,
  estimatedCostUsd,
  unpricedModels: {},
});

// Thirty days of logs, the first three not recorded.
const history = (now, model) => ({
  periodDays: 30,
  available: true,
  partial: false,
  recordCount: 240,
  scannedAt: now,
  today: "2026-03-10",
  coverageStart: "2026-02-12",
  days: Array.from({ length: 30 }, (_, i) => {
    const date = new Date(2026, 1, 9 + i);
    const text = `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
    const tokens = i < 3 ? 0 : 180_000 + ((i * 77_777) % 900_000);
    return day(text, tokens, tokens / 250_000);
  }),
  models: [
    { name: model, totalTokens: 14_200_000 },
    { name: "Unknown model", totalTokens: 310_000 },
  ],
});

const snapshots = {
  claude: (now) => ({
    id: "claude",
    name: "Claude",
    plan: "Max 5x",
    color: "",
    initials: "",
    spendToday: null,
    metrics: [
      { label: "Session", usedPercent: 42, resetAt: now + 3 * hour + 12 * minute, periodMinutes: 300 },
      { label: "Weekly", usedPercent: 71, resetAt: now + 4 * 24 * hour + 5 * hour, periodMinutes: 10_080 },
      { label: "Opus", usedPercent: 12, resetAt: now + 4 * 24 * hour + 5 * hour, periodMinutes: 10_080 },
    ],
    fetchedAt: now,
    claudeExtraUsage: { spent: 12.4, monthlyLimit: 50, currency: "USD", decimalPlaces: 2 },
  }),
  codex: (now) => ({
    ...codexSnapshot(now, [
      { label: "Session", usedPercent: 88, resetAt: now + 47 * minute, periodMinutes: 300 },
      { label: "Weekly", usedPercent: 35, resetAt: now + 2 * 24 * hour + 7 * hour, periodMinutes: 10_080 },
    ]),
    codexAccount: { credits: { hasCredits: true, unlimited: false, balance: 120 }, availableResets: null, includedUsageAllowed: true },
  }),
  cursor: (now) => ({
    id: "cursor",
    name: "Cursor",
    plan: "Pro",
    color: "",
    initials: "",
    spendToday: null,
    metrics: [{ label: "Monthly", usedPercent: 54, resetAt: now + 17 * 24 * hour, periodMinutes: 43_200 }],
    fetchedAt: now,
  }),
};

const deepseek = (now) => ({
  id: "deepseek",
  name: "DeepSeek",
  plan: null,
  metrics: [],
  amounts: [
    { label: "Balance", value: 12.5, currency: "USD", unit: "" },
    { label: "Granted credits", value: 3, currency: "USD", unit: "" },
  ],
  fetchedAt: now,
  cached: false,
  notice: null,
  warning: false,
});

const models = { claude: "claude-sonnet-4", codex: "gpt-5-codex", cursor: "composer-1" };

function reply(cmd, args, now) {
  if (cmd === "refresh_provider") return { ok: true, value: snapshots[args.providerId](now) };
  if (cmd === "read_usage_history") return { ok: true, value: history(now, models[args.providerId] ?? "gpt-5-codex") };
  // Two connections whose reads fail on the page's side: a reply that is not one, and a snapshot
  // that does not hold together. Their cards show the page's own error texts.
  if (cmd === "refresh_additional_provider" && args.providerId === "openrouter") return { nonsense: true };
  if (cmd === "refresh_additional_provider" && args.providerId === "venice") return { ok: true, value: { id: "venice" } };
  if (cmd === "refresh_additional_provider") return { ok: true, value: deepseek(now) };
  if (cmd === "discover_local_providers") return { ok: true, value: ["claude", "codex", "cursor"] };
  if (cmd === "startup_enabled") return { ok: true, value: true };
  return { ok: true, value: null };
}

const settingsFor = (language) => ({
  ...consented,
  language,
  theme: "light",
  claudeLive: true,
  enabled: ["claude", "codex", "cursor"],
  liveProviders: ["claude", "codex", "cursor"],
  additionalConnections: [
    { id: "deepseek", label: "DeepSeek", consentVersion: 1, enabled: true },
    { id: "openrouter", label: "OpenRouter", consentVersion: 1, enabled: true },
    { id: "venice", label: "Venice", consentVersion: 1, enabled: true },
  ],
});

// What a reader sees or hears: the text of every visible element and every visible text run
// (open dialogs and listboxes included), and the titles, labels, placeholders and alternative
// texts of those elements.
const visibleTexts = (page) =>
  page.evaluate(() => {
    const texts = [];
    const shown = (element) => element.checkVisibility({ visibilityProperty: true, opacityProperty: true });
    const within = ".quick-panel, .quick-panel *, dialog *, [role=listbox], [role=listbox] *";
    for (const element of document.querySelectorAll(within)) {
      if (!shown(element)) continue;
      const runs = [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
      if (runs.length > 0) texts.push(element.innerText.trim(), ...runs.map((node) => node.textContent.trim()));
      for (const name of ["title", "aria-label", "placeholder", "alt"]) {
        const value = element.getAttribute(name);
        if (value) texts.push(value.trim());
      }
    }
    return texts.filter(Boolean);
  });

// Text that does not fit its box: content sticking out of a box that lets it, or a text
// clipped by a box that hides it.
const cutTexts = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".quick-panel *, dialog *")]
      .filter((element) => element.checkVisibility() && element.scrollWidth > element.clientWidth + 1)
      .filter((element) => {
        const overflow = getComputedStyle(element).overflowX;
        if (overflow === "visible") return true;
        return element.children.length === 0 && element.textContent.trim() !== "" && overflow !== "auto" && overflow !== "scroll";
      })
      .map((element) => `${element.tagName.toLowerCase()}.${element.className}: ${element.textContent.trim().slice(0, 60)}`)
      .concat(
        // An empty field's placeholder, measured in the field's font against its inner width.
        [...document.querySelectorAll(".quick-panel input[placeholder], dialog input[placeholder]")]
          .filter((input) => input.checkVisibility() && input.value === "")
          .filter((input) => {
            const style = getComputedStyle(input);
            const context = document.createElement("canvas").getContext("2d");
            context.font = style.font;
            const inner = input.clientWidth - parseFloat(style.paddingInlineStart) - parseFloat(style.paddingInlineEnd);
            return context.measureText(input.placeholder).width > inner + 1;
          })
          .map((input) => `placeholder: ${input.placeholder}`),
      ),
  );

const scrollsSideways = (page) =>
  page.evaluate(() => {
    const scroll = document.querySelector(".quick-scroll");
    return document.documentElement.scrollWidth > window.innerWidth || scroll.scrollWidth > scroll.clientWidth;
  });

// Pictures of the page scrolled through from the top: <lang>-<name>.png, then -2, -3...
async function picturePage(page, name) {
  const scroll = page.locator(".quick-scroll");
  const { height, view } = await scroll.evaluate((element) => {
    element.scrollTop = 0;
    return { height: element.scrollHeight, view: element.clientHeight };
  });
  const count = Math.min(10, Math.max(1, Math.ceil((height - 40) / (view - 40))));
  for (let i = 0; i < count; i += 1) {
    await scroll.evaluate((element, top) => (element.scrollTop = top), i * (view - 40));
    await settle(page);
    await page.screenshot({ path: `${pictures}/${name}${i === 0 ? "" : `-${i + 1}`}.png` });
  }
  await scroll.evaluate((element) => (element.scrollTop = 0));
}

// Pictures a page and notes what is wrong with it in `found`, so one run shows every page's faults.
async function checkPage(page, language, name, forbidden, found) {
  await settle(page);
  await picturePage(page, `${language}-${name}`);
  const where = `${language} ${name}`;
  for (const cut of await cutTexts(page)) found.push(`${where}: cut text ${cut}`);
  if (await scrollsSideways(page)) found.push(`${where}: the page scrolls sideways`);
  for (const english of englishIn(await visibleTexts(page), forbidden)) found.push(`${where}: English left: ${english}`);
}

// Opens every closed disclosure of the page, so their texts are seen too.
async function openDisclosures(page, within) {
  for (let opened = 0; opened < 30; opened += 1) {
    const closed = page.locator(`${within} details:not([open]) > summary`).filter({ visible: true });
    if ((await closed.count()) === 0) return;
    await closed.first().click();
    await settle(page);
  }
}

const rail = (page) => page.locator(".quick-rail");

describe("the page in six languages at 360 px", () => {
  for (const language of ["fr", "ar", "es", "ja", "pt-BR", "de"]) {
    test(`${language}: overview, provider page, connections, settings, costs and help`, async () => {
      const { forbidden } = await englishLeft(language);
      assert.ok(forbidden.length > 500, "the English texts are read from the tree");
      const panel = await openPanel(server.url, { settings: settingsFor(language), fixedTime: T0, reply });
      const { page } = panel;
      const found = [];
      try {
        page.setDefaultTimeout(10_000);
        await page.setViewportSize({ width: 360, height: 760 });
        await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
        assert.equal(await page.evaluate(() => document.documentElement.dir), language === "ar" ? "rtl" : "ltr");

        // Overview: three read cards and the additional card.
        await page.locator("article.quick-provider").nth(2).locator(".quick-meter").first().waitFor();
        await page.locator(".quick-scroll").getByText("DeepSeek").first().waitFor();
        await checkPage(page, language, "overview", forbidden, found);

        if (language === "ar") {
          // Right to left: the rail stands at the right edge, the page to its left, and a card's
          // logo to the right of its title.
          const [railBox, scrollBox] = await Promise.all([rail(page).boundingBox(), page.locator(".quick-scroll").boundingBox()]);
          assert.ok(Math.abs(railBox.x + railBox.width - 360) <= 2, `rail at the right edge (${JSON.stringify(railBox)})`);
          assert.ok(scrollBox.x + scrollBox.width <= railBox.x + 1, "the page stands left of the rail");
          const card = page.locator("article.quick-provider").first();
          const [logo, title] = await Promise.all([
            card.locator(".provider-logo, .quick-provider-logo, img, svg").first().boundingBox(),
            card.locator("h2, h3").first().boundingBox(),
          ]);
          assert.ok(logo.x > title.x, "the logo leads the title from the right");
          // A folded card's chevron turns a quarter clockwise from pointing down: it points left.
          const chevron = page.locator('.quick-provider-toggle[aria-expanded="false"] .chevron').first();
          assert.equal(await chevron.evaluate((element) => getComputedStyle(element).transform), "matrix(0, 1, -1, 0, 0, 0)");
        }

        // A provider page.
        await page.locator(".quick-rail-providers button").first().click();
        await page.locator(".quick-rail-providers button[aria-current=page]").waitFor();
        await page.locator(".quick-sparkbars").first().waitFor();
        await openDisclosures(page, ".quick-scroll");
        await checkPage(page, language, "provider", forbidden, found);

        // Connections, with its sections opened.
        await page.locator(".quick-rail-bottom button").nth(0).click();
        await page.locator(".quick-connections").waitFor();
        await openDisclosures(page, ".quick-connections");
        await checkPage(page, language, "connections", forbidden, found);

        // Settings, scrolled through, then each of its pickers opened in turn.
        await page.locator(".quick-rail-bottom button").nth(2).click();
        await page.locator(".quick-settings").waitFor();
        await checkPage(page, language, "settings", forbidden, found);
        const pickers = page.locator(".quick-settings [role=combobox]");
        assert.ok((await pickers.count()) > 0, "settings has pickers");
        for (let i = 0; i < (await pickers.count()); i += 1) {
          await pickers.nth(i).scrollIntoViewIfNeeded();
          await pickers.nth(i).click();
          await page.getByRole("listbox").waitFor();
          if (i === 0) await page.screenshot({ path: `${pictures}/${language}-settings-picker.png` });
          for (const english of englishIn(await visibleTexts(page), forbidden)) found.push(`${language} settings picker ${i + 1}: English left: ${english}`);
          await page.keyboard.press("Escape");
          await page.getByRole("listbox").waitFor({ state: "detached" });
        }

        // Costs, from the rail's costs entry.
        await page.locator(".quick-rail > .quick-rail-providers ~ button").click();
        await page.locator(".quick-cost-total").waitFor();
        await openDisclosures(page, ".quick-scroll");
        await checkPage(page, language, "costs", forbidden, found);

        // Help, with the diagnostics block and its preview open.
        await page.locator(".quick-rail-bottom button").nth(1).click();
        await page.locator(".quick-diagnostics").waitFor();
        await openDisclosures(page, ".quick-scroll");
        await page.locator(".quick-diagnostics pre").waitFor();
        await checkPage(page, language, "help", forbidden, found);

        assert.deepEqual(found, []);
        assert.deepEqual(panel.problems, []);
      } finally {
        await panel.close();
      }
    });
  }
});

describe("language picker and local discovery", () => {
  test("the picker's first option names the language the system resolves to", async () => {
    for (const [system, setting, expected] of [
      [["de-AT", "en-US"], "en", "System language (Deutsch)"],
      [["pt-PT"], "system", "Idioma do sistema (Português (Brasil))"],
      [["zh-CN"], "en", "System language (English)"],
    ]) {
      const panel = await openPanel(server.url, {
        settings: { ...consented, enabled: [], language: setting },
        fixedTime: T0,
        beforeOpen: (page) =>
          page.addInitScript((list) => {
            Object.defineProperty(navigator, "languages", { get: () => list });
            Object.defineProperty(navigator, "language", { get: () => list[0] });
          }, system),
      });
      const { page } = panel;
      try {
        await page.locator(".quick-rail-bottom button").nth(2).click();
        await page.locator(".quick-language [role=combobox]").click();
        const options = page.getByRole("option");
        assert.equal(await options.first().innerText(), expected);
        assert.equal(await options.count(), 8);
      } finally {
        await panel.close();
      }
    }
  });

  test("a failed local discovery says so on the connections page", async () => {
    const panel = await openPanel(server.url, {
      // Codex is shown but not yet live: discovery asks whether it has local data.
      settings: { ...consented, enabled: ["codex"], liveProviders: [] },
      fixedTime: T0,
      reply: (cmd) => (cmd === "discover_local_providers" ? { ok: false, error: "No access to the home folder." } : { ok: true, value: null }),
    });
    const { page } = panel;
    try {
      await page.getByRole("button", { name: "Connections", exact: true }).first().click();
      await page.locator(".quick-connections").getByText("Local connections could not be checked. Use Refresh to try again.", { exact: true }).waitFor();
      assert.equal(await page.getByText("No access to the home folder.").count(), 0);
    } finally {
      await panel.close();
    }
  });

  test("a discovery held by a folder that stopped answering names it in the page's language", async () => {
    const folder = "/home/ana/.claude";
    const panel = await openPanel(server.url, {
      settings: { ...consented, language: "de", enabled: ["claude"], liveProviders: [] },
      fixedTime: T0,
      reply: (cmd) =>
        cmd === "discover_local_providers"
          ? {
              ok: false,
              error: `The folder "${folder}" did not answer in time. The drive or network share it is on may have stopped responding.`,
            }
          : { ok: true, value: null },
    });
    const { page } = panel;
    try {
      await page.getByRole("button", { name: "Verbindungen", exact: true }).first().click();
      const connections = page.locator(".quick-connections");
      await connections.getByText("Lokale Verbindungen konnten nicht geprüft werden. Aktualisieren Sie, um es erneut zu versuchen.", { exact: true }).waitFor();
      await connections
        .getByText(
          `Der Ordner „${folder}“ hat nicht rechtzeitig geantwortet. Das Laufwerk oder die Netzwerkfreigabe, auf dem er liegt, reagiert möglicherweise nicht mehr.`,
          { exact: true },
        )
        .waitFor();
    } finally {
      await panel.close();
    }
  });
});

describe("a usage alert in Arabic", () => {
  test("names the window with the word the settings page uses", async () => {
    const panel = await openPanel(server.url, {
      settings: {
        ...consented,
        language: "ar",
        enabled: ["codex"],
        liveProviders: ["codex"],
        alerts: [{ key: "weekly30", providerId: "codex", threshold: 30, enabled: true }],
      },
      fixedTime: T0,
      reply: (cmd, args, now) =>
        cmd === "refresh_provider" ? { ok: true, value: snapshots.codex(now) } : reply(cmd, args, now),
    });
    const { page } = panel;
    try {
      await page.waitForFunction(() => document.documentElement.lang === "ar");
      const notices = page.locator("section.usage-alerts .notice p");
      await notices.nth(1).waitFor();
      // The session is 88 % used, the week 35 %.
      const weekly = (await notices.allInnerTexts()).find((text) => !/88|٨٨/.test(text)) ?? "";
      await page.screenshot({ path: `${pictures}/ar-usage-alert.png` });
      // The word the settings page offers for the weekly window.
      await page.locator(".quick-rail-bottom button").nth(2).click();
      await page.locator(".quick-settings").waitFor();
      const settingsWord = await page.locator(".quick-settings").getByText("أسبوعي", { exact: true }).count();
      assert.ok(settingsWord > 0, "the settings page names the weekly window أسبوعي");
      assert.match(weekly, /أسبوعي /);
      assert.doesNotMatch(weekly, /أسبوعيًا/);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });
});
