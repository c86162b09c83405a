import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const jaChunk = /\/assets\/ja-[^/]*\.js$/;
const japanese = /[\u3040-\u30ff\u4e00-\u9fff]/;

// Holds the Japanese bundle's request until the test releases it, counting requests.
function holdJapanese() {
  const state = { requests: 0 };
  const held = new Promise((resolve) => (state.release = resolve));
  state.route = (page) =>
    page.route(jaChunk, async (route) => {
      state.requests += 1;
      await held;
      await route.continue();
    });
  return state;
}

const rootState = (page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    loading: document.documentElement.classList.contains("loading-initial-language"),
    panelVisible: getComputedStyle(document.querySelector(".quick-panel")).visibility === "visible",
  }));

// The rail's settings button under its name in the language in force.
async function openSettings(page, name = "Settings") {
  await page.getByRole("button", { name, exact: true }).click();
  return page.locator(".quick-language h2");
}

describe("language sync", () => {
  test("changing the language to Japanese loads its bundle without a flash of English and sends set_language 'ja'", async () => {
    // Japanese chosen earlier: the panel stays hidden until its bundle is in force.
    const chunk = holdJapanese();
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], language: "ja" },
      beforeOpen: chunk.route,
      panelState: "attached",
    });
    try {
      const { page } = panel;
      await settle(page, { requests: false });
      assert.deepEqual(await rootState(page), { lang: "en", dir: "", loading: true, panelVisible: false });
      assert.deepEqual(panel.sent("set_language"), []);
      chunk.release();
      await page.waitForFunction(() => !document.documentElement.classList.contains("loading-initial-language"));
      assert.deepEqual(await rootState(page), { lang: "ja", dir: "ltr", loading: false, panelVisible: true });
      const heading = await openSettings(page, "設定");
      assert.match(await heading.textContent(), japanese);
      assert.deepEqual(panel.sent("set_language").map((c) => c.args), [{ language: "ja" }]);

      // English and back: both in force at once, each told once, the bundle fetched once.
      await page.getByRole("combobox").first().click();
      await page.getByRole("option", { name: "English", exact: true }).click();
      await heading.getByText("Language", { exact: true }).waitFor();
      await page.getByRole("combobox", { name: "Language" }).click();
      await page.getByRole("option", { name: "日本語" }).click();
      await page.waitForFunction(() => document.documentElement.lang === "ja");
      await settle(page);
      assert.deepEqual(
        panel.sent("set_language").map((c) => c.args.language),
        ["ja", "en", "ja"],
      );
      assert.equal(chunk.requests, 1);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("while a bundle loads the page keeps its language; the system's change is followed, a late load ignored", async () => {
    const chunk = holdJapanese();
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [] },
      beforeOpen: async (page) => {
        await chunk.route(page);
        await page.addInitScript(() => {
          window.__languages = ["zh-CN"];
          Object.defineProperty(navigator, "languages", { get: () => window.__languages });
          Object.defineProperty(navigator, "language", { get: () => window.__languages[0] });
        });
      },
    });
    try {
      const { page } = panel;
      // A system language that matches none of ours gives English.
      await settle(page);
      assert.deepEqual(panel.sent("set_language").map((c) => c.args), [{ language: "en" }]);
      const heading = await openSettings(page);
      await page.evaluate(() => {
        window.__languages = ["ja-JP", "en-US"];
        window.dispatchEvent(new Event("languagechange"));
      });
      await settle(page, { requests: false });
      assert.equal(chunk.requests, 1);
      assert.equal(await heading.textContent(), "Language");
      assert.deepEqual(await rootState(page), { lang: "en", dir: "ltr", loading: false, panelVisible: true });
      // The system goes back before the bundle arrives: its late arrival changes nothing.
      const system = (languages) =>
        page.evaluate((list) => {
          window.__languages = list;
          window.dispatchEvent(new Event("languagechange"));
        }, languages);
      await system(["zh-CN"]);
      chunk.release();
      await settle(page);
      assert.equal(await heading.textContent(), "Language");
      assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
      assert.deepEqual(panel.sent("set_language").map((c) => c.args.language), ["en"]);
      // Once loaded, the bundle applies at once.
      await system(["ja-JP"]);
      await page.waitForFunction(() => document.documentElement.lang === "ja");
      assert.match(await heading.textContent(), japanese);
      await settle(page);
      assert.deepEqual(panel.sent("set_language").map((c) => c.args.language), ["en", "ja"]);
      assert.equal(chunk.requests, 1);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("a bundle that fails to load applies English and says so once", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], language: "ja" },
      beforeOpen: (page) => page.route(jaChunk, (route) => route.abort()),
      panelState: "attached",
    });
    try {
      const { page } = panel;
      await page.waitForFunction(() => !document.documentElement.classList.contains("loading-initial-language"));
      await settle(page);
      assert.deepEqual(await rootState(page), { lang: "en", dir: "ltr", loading: false, panelVisible: true });
      const heading = await openSettings(page);
      assert.equal(await heading.textContent(), "Language");
      // The choice stays Japanese; the page and the core use English.
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")).language), "ja");
      await settle(page);
      assert.deepEqual(panel.sent("set_language").map((c) => c.args), [{ language: "en" }]);
      assert.deepEqual(
        panel.problems.filter((problem) => !/Failed to load resource|Failed to fetch dynamically imported module/.test(problem)),
        [],
      );
    } finally {
      await panel.close();
    }
  });
});
