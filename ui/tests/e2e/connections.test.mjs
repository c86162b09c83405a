import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, hour, openPanel, settle, startServer, noHistory } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

// Opens the panel, runs the test's body and closes the browser whatever happens, so that a
// failing test never leaves a browser behind. `reply` gets the panel as a fourth argument, for
// the replies that play the core's side of a connection change.
async function withPanel(options, body) {
  let panel;
  const reply = options.reply;
  panel = await openPanel(server.url, reply ? { ...options, reply: (cmd, args, now) => reply(cmd, args, now, panel) } : options);
  try {
    await body(panel);
  } finally {
    await panel.close();
  }
}

const generation = "0f8fad5b-d9cb-469f-a165-70867728950e";
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));
const openConnections = (page) => page.getByRole("button", { name: "Connections", exact: true }).first().click();

async function connectCursorWithToken(page, token) {
  await openConnections(page);
  await page.getByRole("button", { name: "Connect Cursor" }).click();
  await page.getByText("Advanced: use an account token instead").click();
  await page.getByLabel("Account access token").fill(token);
  await page.getByRole("button", { name: "Connect with token" }).click();
}

const cursorSnapshot = (now) => ({
  id: "cursor",
  name: "Cursor",
  plan: "pro",
  color: "",
  initials: "",
  spendToday: null,
  metrics: [{ label: "Included usage", usedPercent: 40, resetAt: now + 48 * hour, periodMinutes: null }],
  fetchedAt: now,
});

const deepseekSnapshot = (now) => ({
  id: "deepseek",
  name: "DeepSeek",
  plan: null,
  metrics: [],
  amounts: [{ label: "Balance", value: 12.5, currency: "USD", unit: "" }],
  fetchedAt: now,
  cached: false,
  notice: "Top up soon.",
  warning: false,
});

describe("live Claude usage", () => {
  test("the opt-in writes consent, switch and lists in one update, and the next Claude read is live", async () => {
    await withPanel({
      settings: { legalVersion: "1.1-providers-6", enabled: ["claude"], liveProviders: ["claude"], claudeLive: false },
      reply: (cmd, _args, now) => (cmd === "read_usage_history" ? { ok: true, value: noHistory(now) } : { ok: true, value: null }),
    }, async (panel) => {
    const { page } = panel;
    await openConnections(page);
    await page.evaluate(() => {
      window.__writes = [];
      const original = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === "tessaline.settings.v2") window.__writes.push(JSON.parse(value));
        return original.call(this, key, value);
      };
    });
    assert.equal(panel.sent("refresh_provider").length, 0);
    await page.getByRole("button", { name: "Enable live Claude usage" }).click();
    // The dialog says what live usage asks for once.
    const dialog = page.getByRole("dialog", { name: "Enable live Claude usage" });
    assert.equal(await dialog.getByText(/session and weekly limits/).count(), 1);
    await page.screenshot({ path: "test-results/claude-live-dialog.png" });
    await page.getByRole("button", { name: "Enable live usage" }).click();
    await page.getByRole("button", { name: "Use history only" }).waitFor();
    const writes = await page.evaluate(() => window.__writes);
    const optIn = writes.filter((w) => w.claudeLive === true);
    assert.equal(writes.length, 1);
    assert.equal(optIn[0].legalVersion, "1.1-providers-7");
    assert.deepEqual([optIn[0].liveProviders, optIn[0].enabled], [["claude"], ["claude"]]);
    await settle(page);
    const reads = panel.sent("refresh_provider");
    assert.equal(reads.length, 1);
    assert.deepEqual([reads[0].args.providerId, reads[0].args.claudeLive], ["claude", true]);
    });
  });
});

describe("account tokens", () => {
  test("connecting Cursor with a token stores the pending write before the answer and shows the reading", async () => {
    let pendingAtAnswer;
    let saved;
    await withPanel({
      settings: { ...consented, enabled: ["cursor"], liveProviders: [] },
      reply: async (cmd, args, now, panel) => {
        if (cmd === "discover_local_providers") return { ok: true, value: [] };
        if (cmd === "connect_account_token") {
          saved = await panel.sendChange(args, cursorSnapshot(now));
          pendingAtAnswer = (await stored(panel.page)).pendingCredentialWrites;
          return { ok: true, value: cursorSnapshot(now) };
        }
        if (cmd === "refresh_provider") return { ok: true, value: cursorSnapshot(now) };
        return { ok: true, value: null };
      },
    }, async (panel) => {
    const { page } = panel;
    await connectCursorWithToken(page, "secret-session-token");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    const call = panel.sent("connect_account_token")[0];
    assert.equal(saved, true);
    assert.deepEqual(pendingAtAnswer, [{ id: "cursor", generation: call.args.generation }]);
    const settings = await stored(page);
    assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders, settings.tokenProviders], [[], ["cursor"], ["cursor"]]);
    assert.ok(!JSON.stringify(settings).includes("secret-session-token"));
    await page.getByText("Connected with account token").waitFor();
    await page.getByRole("button", { name: "Overview" }).click();
    await page.getByText("60% left").first().waitFor();
    assert.equal(panel.sent("refresh_provider").at(-1).args.tokenMode, true);
    });
  });

  for (const [matches, live] of [
    [true, true],
    [false, false],
  ]) {
    test(`a failure after a saved answer is settled by the saved generation (${matches})`, async () => {
      await withPanel({
        settings: { ...consented, enabled: ["cursor"], ignoredLocalProviders: ["cursor"] },
        reply: async (cmd, args, now, panel) => {
          if (cmd === "connect_account_token") {
            await panel.sendChange(args, cursorSnapshot(now));
            return { ok: false, error: "Cursor refused the token." };
          }
          if (cmd === "saved_connection_matches") return { ok: true, value: matches };
          if (cmd === "refresh_provider") return { ok: true, value: cursorSnapshot(now) };
          return { ok: true, value: null };
        },
      }, async (panel) => {
      const { page } = panel;
      await connectCursorWithToken(page, "token");
      if (live) await page.getByRole("dialog").waitFor({ state: "detached" });
      else await page.getByRole("dialog").getByText("Cursor refused the token.").waitFor();
      const check = panel.sent("saved_connection_matches")[0];
      assert.deepEqual(check.args, { connectionId: "cursor", generation: panel.sent("connect_account_token")[0].args.generation });
      const settings = await stored(page);
      assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders.includes("cursor")], [[], live]);
      });
    });
  }

  // Whether the whole of `locator` lies inside the window (the panel's visible height).
  const inView = (locator) =>
    locator.evaluate((element) => {
      const box = element.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight;
    });

  test("a refused connection keeps what was typed and brings its reason into view", async () => {
    const reason = "The account token has expired or cannot read subscription limits. Replace it in Connections.";
    await withPanel(
      {
        settings: { ...consented, enabled: ["cursor", "codex"], liveProviders: [], additionalConnections: [] },
        reply: (cmd) => {
          if (cmd === "discover_local_providers") return { ok: true, value: [] };
          if (cmd === "connect_account_token") return { ok: false, error: { code: "sign_in_required", message: reason, retryAt: null, lastSnapshot: null } };
          if (cmd === "connect_additional_provider") return { ok: false, error: "The provider rejected the API key." };
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        // A panel shorter than the Cursor dialog: the dialog scrolls.
        await page.setViewportSize({ width: 420, height: 480 });
        await openConnections(page);
        await page.getByRole("button", { name: "Connect Cursor" }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByText("Advanced: use an account token instead").click();
        await dialog.getByLabel("Account access token").fill("typed-session-token");
        // Scrolled as far as the button, as a user does, and no further.
        const submit = dialog.getByRole("button", { name: "Connect with token" });
        await submit.evaluate((button) => button.scrollIntoView({ block: "end" }));
        await submit.click();
        const alert = dialog.getByRole("alert");
        await alert.getByText(reason).waitFor();
        assert.equal(await dialog.getByLabel("Account access token").inputValue(), "typed-session-token");
        // Playwright reads the dialog's scrolled state as it is, without scrolling for us.
        assert.equal(await inView(alert), true, "the reason lies outside the panel");
        await page.screenshot({ path: "test-results/cursor-token-refused.png" });
        await dialog.getByRole("button", { name: "Close dialog" }).click();
        await dialog.waitFor({ state: "detached" });

        await page.getByText("More providers").click();
        await page.getByRole("button", { name: "Connect DeepSeek" }).click();
        const additional = page.getByRole("dialog");
        await additional.getByLabel("API key").fill("sk-typed");
        await additional.getByLabel("Allow this provider’s read-only usage connection.").check();
        await additional.getByRole("button", { name: "Connect DeepSeek" }).click();
        const refused = additional.getByRole("alert");
        await refused.waitFor();
        assert.equal(await additional.getByLabel("API key").inputValue(), "sk-typed");
        assert.equal(await inView(refused), true, "the reason lies outside the panel");
        await page.screenshot({ path: "test-results/additional-key-refused.png" });
        assert.deepEqual(panel.problems, []);
      },
    );
  });

  test("a write left pending by a closed page is resumed at the next start, before the language is sent", async () => {
    await withPanel({
      settings: { ...consented, enabled: ["cursor"], pendingCredentialWrites: [{ id: "cursor", generation }] },
      reply: (cmd, _args, now) => {
        if (cmd === "saved_connection_matches") return { ok: true, value: true };
        if (cmd === "refresh_provider") return { ok: true, value: cursorSnapshot(now) };
        return { ok: true, value: null };
      },
    }, async (panel) => {
    const { page, calls } = panel;
    await page.getByText("60% left").first().waitFor();
    const order = calls.map((c) => c.cmd);
    assert.ok(order.indexOf("saved_connection_matches") < order.indexOf("set_language"), order.join(","));
    assert.deepEqual(panel.sent("saved_connection_matches")[0].args, { connectionId: "cursor", generation });
    const settings = await stored(page);
    assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders, settings.tokenProviders], [[], ["cursor"], ["cursor"]]);
    });
  });
});

describe("local profiles", () => {
  test("a second Codex account is added through validation, activated and removed", async () => {
    await withPanel({
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"], tokenProviders: ["codex"] },
      reply: async (cmd, args, _now, panel) => {
        if (cmd === "validate_profile") return { ok: true, value: `/home/me/${args.directory.replace(/^~\//, "")}` };
        if (cmd === "forget_account_token") {
          await panel.sendChange(args);
          return { ok: true, value: null };
        }
        return { ok: true, value: null };
      },
    }, async (panel) => {
    const { page } = panel;
    await openConnections(page);
    await page.getByText("Multiple local accounts").click();
    await page.getByLabel("Account label").fill("Work");
    await page.getByLabel("Local profile directory").fill("~/.codex-work");
    await page.getByRole("button", { name: "Add local account" }).click();
    await page.getByText("Work · Codex (paused for token connection)").waitFor();
    assert.deepEqual(panel.sent("validate_profile")[0].args, { providerId: "codex", directory: "~/.codex-work" });

    // A duplicate of the same folder is refused.
    await page.getByLabel("Account label").fill("Again");
    await page.getByLabel("Local profile directory").fill("~/.codex-work");
    await page.getByRole("button", { name: "Add local account" }).click();
    await page.getByText("This local profile is already connected.").waitFor();

    await page.getByRole("button", { name: "Use profile and remove token" }).click();
    await page.getByText(/^Work · Codex$/).waitFor();
    let settings = await stored(page);
    assert.deepEqual(settings.profiles.map((p) => [p.directory, p.paused]), [["/home/me/.codex-work", false]]);
    assert.deepEqual([settings.tokenProviders, settings.liveProviders, settings.ignoredLocalProviders], [[], [], ["codex"]]);
    assert.equal(panel.sent("forget_account_token").length, 1);

    await page.getByRole("button", { name: "Remove Work" }).click();
    await page.getByText(/^Work · Codex/).waitFor({ state: "detached" });
    settings = await stored(page);
    assert.deepEqual(settings.profiles, []);
    });
  });

  test("a thirteenth profile cannot be added", async () => {
    const profiles = Array.from({ length: 12 }, (_, i) => ({
      key: `p${i}`,
      providerId: "codex",
      label: `Account ${i}`,
      directory: `/home/me/.codex-${i}`,
      paused: false,
    }));
    await withPanel({ settings: { ...consented, enabled: ["codex"], profiles } }, async ({ page }) => {
    await openConnections(page);
    await page.getByText("Multiple local accounts").click();
    await page.getByLabel("Account label").fill("Thirteenth");
    await page.getByLabel("Local profile directory").fill("/home/me/.codex-13");
    assert.equal(await page.getByRole("button", { name: "Add local account" }).isDisabled(), true);
    });
  });
});

describe("more providers", () => {
  test("search and the six filters", async () => {
    await withPanel({
      settings: { ...consented, enabled: [], additionalConnections: [{ id: "kiro", label: "Kiro", consentVersion: 1, enabled: true }] },
      reply: (cmd) => (cmd === "refresh_additional_provider" ? { ok: false, error: "Kiro's files could not be read." } : { ok: true, value: null }),
    }, async ({ page }) => {
    await openConnections(page);
    await page.getByText("More providers").click();
    const rows = page.locator(".additional-rows .additional-name");
    const names = () => rows.allTextContents();
    await page.getByLabel("Search providers").fill(" DEEP ");
    assert.deepEqual(await names(), ["DeepSeek"]);
    assert.equal(await page.locator(".additional-rows .reorder-handle").count(), 0);
    await page.getByLabel("Search providers").fill("");
    await page.locator(".additional-status").getByText("Needs attention").waitFor();
    const filter = page.getByLabel("Filter providers");
    const expectations = {
      connected: (list) => assert.deepEqual(list, ["Kiro"]),
      attention: (list) => assert.deepEqual(list, ["Kiro"]),
      local: (list) => assert.deepEqual(list, ["Cline", "JetBrains AI", "Kiro", "Meta Muse", "pi", "Xal", "Zcode"]),
      cli: (list) => assert.deepEqual(list, ["BytePlus Coding Plan", "Qoder"]),
      api: (list) => assert.ok(list.includes("DeepSeek") && !list.includes("Kiro") && list.length === 33),
      all: (list) => assert.equal(list.length, 42),
    };
    for (const [key, check] of Object.entries(expectations)) {
      await filter.selectOption(key);
      check(await names());
    }
    await page.getByLabel("Search providers").fill("nothing like this");
    await page.getByRole("status").getByText("No matching providers.").waitFor();
    });
  });

  test("DeepSeek is connected with a label and key, read, shown, and disconnected", async () => {
    const answers = [];
    await withPanel({
      settings: { ...consented, enabled: [] },
      reply: async (cmd, args, now, panel) => {
        if (cmd === "connect_additional_provider") {
          answers.push(await panel.sendChange(args, deepseekSnapshot(now)));
          return { ok: true, value: deepseekSnapshot(now) };
        }
        if (cmd === "forget_additional_provider") {
          answers.push(await panel.sendChange(args));
          return { ok: true, value: null };
        }
        if (cmd === "refresh_additional_provider") return { ok: true, value: deepseekSnapshot(now) };
        return { ok: true, value: null };
      },
    }, async (panel) => {
    const { page } = panel;
    await openConnections(page);
    await page.getByText("More providers").click();
    await page.getByRole("button", { name: "Connect DeepSeek" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Read-only requests go to api.deepseek.com.").waitFor();
    await dialog.getByLabel("Account label").fill("Work");
    await dialog.getByLabel("API key").fill("sk-secret");
    const submit = dialog.getByRole("button", { name: "Connect DeepSeek" });
    assert.equal(await submit.isDisabled(), true);
    await dialog.getByLabel("Allow this provider’s read-only usage connection.").check();
    await submit.click();
    await dialog.waitFor({ state: "detached" });
    const connect = panel.sent("connect_additional_provider")[0].args;
    assert.deepEqual([connect.providerId, connect.token, typeof connect.generation], ["deepseek", "sk-secret", "string"]);
    let settings = await stored(page);
    assert.deepEqual(settings.additionalConnections, [{ id: "deepseek", label: "Work", consentVersion: 1, enabled: true }]);
    assert.ok(!JSON.stringify(settings).includes("sk-secret"));

    await page.getByRole("button", { name: "Overview" }).click();
    const card = page.locator(".additional-card[data-provider=deepseek]");
    await card.getByText("DeepSeek · Work").waitFor();
    assert.equal(await card.getByRole("definition").first().textContent(), "USD 12.50");
    await card.getByRole("button", { name: /DeepSeek/ }).click();
    await card.getByText("Top up soon.").waitFor();

    await openConnections(page);
    await page.getByText("More providers").click();
    await page.getByRole("button", { name: "Disconnect DeepSeek" }).click();
    await page.getByRole("button", { name: "Connect DeepSeek" }).waitFor();
    settings = await stored(page);
    assert.deepEqual([settings.additionalConnections, settings.pendingCredentialRemovals], [[], []]);
    assert.deepEqual(answers, [true, true]);
    });
  });

  test("a removal left unfinished is finished from its row, and a failure says so", async () => {
    let fail = true;
    await withPanel({
      settings: { ...consented, enabled: [], pendingCredentialRemovals: ["external-deepseek"] },
      reply: async (cmd, args, _now, panel) => {
        if (cmd === "forget_additional_provider") {
          await panel.sendChange(args);
          return fail ? { ok: false, error: "The keyring could not remove the token." } : { ok: true, value: null };
        }
        return { ok: true, value: null };
      },
    }, async ({ page }) => {
    await openConnections(page);
    await page.getByText("More providers").click();
    await page.getByRole("button", { name: "Finish removing saved key" }).click();
    await page.getByText("The provider credential could not be removed. Try disconnecting again.").waitFor();
    assert.deepEqual((await stored(page)).pendingCredentialRemovals, ["external-deepseek"]);
    fail = false;
    await page.getByRole("button", { name: "Finish removing saved key" }).click();
    await page.getByRole("button", { name: "Finish removing saved key" }).waitFor({ state: "detached" });
    assert.deepEqual((await stored(page)).pendingCredentialRemovals, []);
    });
  });
});

describe("reordering", () => {
  const centre = (box) => ({ x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) });
  const rowOrder = (page) => page.locator(".connection-row").evaluateAll((rows) => rows.map((row) => row.dataset.reorderId));
  const dragging = (page) => page.locator("[data-dragging]").evaluateAll((rows) => rows.map((row) => row.dataset.reorderId));

  test("by keyboard and by drag, with the move announced", async () => {
    await withPanel({ settings: { ...consented, enabled: [] } }, async ({ page }) => {
      await openConnections(page);
      const announcement = page.locator(".quick-connections > .reorder-announcement");

      await page.getByRole("button", { name: "Reorder Claude" }).focus();
      await page.keyboard.press("ArrowUp");
      await settle(page);
      assert.equal(await announcement.textContent(), "");
      await page.keyboard.press("ArrowDown");
      await announcement.getByText("Claude moved to position 2 of 3.").waitFor();
      assert.deepEqual((await stored(page)).providerOrder, ["codex", "claude", "cursor"]);
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Reorder Claude");

      const handle = centre(await page.getByRole("button", { name: "Reorder Cursor" }).boundingBox());
      const target = centre(await page.locator("[data-reorder-id=codex]").boundingBox());
      await page.mouse.move(handle.x, handle.y);
      await page.mouse.down();
      await page.mouse.move(target.x, target.y, { steps: 5 });
      assert.deepEqual(await page.locator("[data-drop]").evaluateAll((rows) => rows.map((r) => [r.dataset.reorderId, r.dataset.drop])), [
        ["codex", "before"],
      ]);
      await page.mouse.up();
      await announcement.getByText("Cursor moved to position 1 of 3.").waitFor();
      assert.deepEqual((await stored(page)).providerOrder, ["cursor", "codex", "claude"]);
    });
  });

  test("a drag starts once the pointer is 4 px away in a straight line, and not before", async () => {
    await withPanel({ settings: { ...consented, enabled: [] } }, async ({ page }) => {
      await openConnections(page);
      const handle = centre(await page.getByRole("button", { name: "Reorder Codex" }).boundingBox());
      for (const [dx, dy] of [
        [0, 3],
        [3, 0],
        [0, -3],
      ]) {
        await page.mouse.move(handle.x, handle.y);
        await page.mouse.down();
        await page.mouse.move(handle.x + dx, handle.y + dy);
        await settle(page);
        assert.deepEqual(await dragging(page), [], `${dx},${dy}`);
        await page.mouse.up();
      }
      for (const [dx, dy] of [
        [0, 4],
        [4, 0],
        [3, 3],
      ]) {
        await page.mouse.move(handle.x, handle.y);
        await page.mouse.down();
        await page.mouse.move(handle.x + dx, handle.y + dy);
        await settle(page);
        assert.deepEqual(await dragging(page), ["codex"], `${dx},${dy}`);
        // Released over its own row: nothing moves.
        await page.mouse.up();
        assert.deepEqual(await dragging(page), []);
      }
      assert.deepEqual(await rowOrder(page), ["claude", "codex", "cursor"]);
    });
  });

  test("a drag near the edges of the panel scrolls it, only while over it", async () => {
    await withPanel(
      {
        settings: {
          ...consented,
          enabled: [],
          additionalConnections: [{ id: "kiro", label: "Kiro", consentVersion: 1, enabled: true }],
        },
      },
      async ({ page }) => {
        await page.setViewportSize({ width: 420, height: 360 });
        await openConnections(page);
        await page.getByText("More providers").click();
        const area = page.locator(".quick-scroll");
        const scrollTop = () => area.evaluate((element) => element.scrollTop);
        const frames = (n) =>
          page.evaluate(
            (count) =>
              new Promise((resolve) => {
                const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
                next(count);
              }),
            n,
          );
        const box = await area.boundingBox();
        assert.ok((await area.evaluate((element) => element.scrollHeight - element.clientHeight)) > 200);
        await area.evaluate((element) => element.scrollTo(0, 0));

        const handle = centre(await page.getByRole("button", { name: "Reorder Claude" }).boundingBox());
        await page.mouse.move(handle.x, handle.y);
        await page.mouse.down();
        // Pressed but not moved: the edges do nothing yet.
        await frames(3);
        assert.equal(await scrollTop(), 0);
        const middle = Math.round(box.y + box.height / 2);
        await page.mouse.move(handle.x, middle, { steps: 3 });
        await frames(3);
        assert.equal(await scrollTop(), 0);

        const bottom = Math.round(box.y + box.height - 10);
        await page.mouse.move(handle.x, bottom);
        await page.waitForFunction(() => document.querySelector(".quick-scroll").scrollTop >= 40);
        const step = await page.evaluate(
          () =>
            new Promise((resolve) => {
              const area = document.querySelector(".quick-scroll");
              const before = area.scrollTop;
              requestAnimationFrame(() => resolve(area.scrollTop - before));
            }),
        );
        assert.equal(step, 10);

        // Beside the scroll area (over the rail) the panel stays where it is.
        await page.mouse.move(Math.round(box.x - 8), bottom);
        await frames(2);
        const held = await scrollTop();
        await frames(3);
        assert.equal(await scrollTop(), held);

        // Back over the middle, then near the top: it scrolls back up to the start.
        await page.mouse.move(handle.x, middle);
        await frames(2);
        const still = await scrollTop();
        await frames(3);
        assert.equal(await scrollTop(), still);
        await page.mouse.move(handle.x, Math.round(box.y + 10));
        await page.waitForFunction(() => document.querySelector(".quick-scroll").scrollTop === 0);

        await page.keyboard.press("Escape");
        await page.mouse.up();
        assert.deepEqual(await rowOrder(page), ["claude", "codex", "cursor"]);
      },
    );
  });
});

describe("unfinished connection changes", () => {
  const pending = { ...consented, enabled: ["cursor"], pendingCredentialWrites: [{ id: "cursor", generation }] };
  const group = (page) => page.getByRole("group", { name: "Cursor · Verifying saved connection" });

  test("Resume asks the core again and settles the write by its answer", async () => {
    const answers = [{ ok: false, error: "The keyring is not available." }, { ok: true, value: false }];
    await withPanel(
      { settings: pending, reply: (cmd) => (cmd === "saved_connection_matches" ? answers.shift() : { ok: true, value: null }) },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await group(page).getByRole("alert").getByText("The keyring is not available.").waitFor();
        assert.equal((await stored(page)).pendingCredentialWrites.length, 1);
        await group(page).getByRole("button", { name: "Resume connection" }).click();
        await group(page).waitFor({ state: "detached" });
        assert.equal(panel.sent("saved_connection_matches").length, 2);
        const settings = await stored(page);
        assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders, settings.tokenProviders ?? []], [[], [], []]);
      },
    );
  });

  for (const [outcome, saved] of [
    ["removes the token and keeps the provider ignored", true],
    ["leaves the write pending when the core fails", false],
  ]) {
    test(`Disconnect after a failed resume ${outcome}`, async () => {
      await withPanel(
        {
          settings: pending,
          reply: async (cmd, args, _now, panel) => {
            if (cmd === "saved_connection_matches") return { ok: false, error: "The keyring is not available." };
            if (cmd === "forget_account_token") {
              await panel.sendChange(args);
              return saved ? { ok: true, value: null } : { ok: false, error: "The keyring refused the change." };
            }
            return { ok: true, value: null };
          },
        },
        async (panel) => {
          const { page } = panel;
          await openConnections(page);
          await group(page).getByRole("button", { name: "Disconnect Cursor" }).click();
          if (saved) await group(page).waitFor({ state: "detached" });
          else await group(page).getByText("The saved token could not be removed. Try disconnecting again.").waitFor();
          assert.deepEqual(panel.sent("forget_account_token")[0].args.providerId, "cursor");
          const settings = await stored(page);
          assert.deepEqual(
            [settings.pendingCredentialWrites.length, settings.liveProviders, settings.tokenProviders, settings.ignoredLocalProviders],
            saved ? [0, [], ["cursor"], ["cursor"]] : [1, [], [], []],
          );
        },
      );
    });
  }

  test("a locked write is unlocked through the dialog and then resumed", async () => {
    const unlocks = [{ ok: false, error: "refused" }, { ok: true, value: null }];
    let locked = true;
    await withPanel(
      {
        settings: pending,
        reply: (cmd, _args, now) => {
          if (cmd === "saved_connection_matches")
            return locked ? { ok: false, error: "Saved connection is locked. Unlock it to continue." } : { ok: true, value: true };
          if (cmd === "unlock_saved_connection") {
            const answer = unlocks.shift();
            locked = !answer.ok;
            return answer;
          }
          if (cmd === "refresh_provider") return { ok: true, value: cursorSnapshot(now) };
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await group(page).getByRole("button", { name: "Unlock Cursor saved connection" }).click();
        const dialog = page.getByRole("dialog", { name: "Unlock Cursor connection" });
        await dialog.getByText("Your keyring keeps this saved connection locked.").waitFor();
        await dialog.getByRole("button", { name: "Unlock the keyring" }).click();
        await dialog.getByText("Keyring access was not granted. Your saved connection is unchanged.").waitFor();
        assert.equal((await stored(page)).pendingCredentialWrites.length, 1);
        await dialog.getByRole("button", { name: "Unlock the keyring" }).click();
        await dialog.waitFor({ state: "detached" });
        await group(page).waitFor({ state: "detached" });
        assert.deepEqual(panel.sent("unlock_saved_connection").map((c) => c.args), [{ connectionId: "cursor" }, { connectionId: "cursor" }]);
        const settings = await stored(page);
        assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders, settings.tokenProviders], [[], ["cursor"], ["cursor"]]);
      },
    );
  });
});

describe("built-in connections", () => {
  const tokenCursor = { ...consented, enabled: ["cursor"], liveProviders: ["cursor"], tokenProviders: ["cursor"] };

  test("the unlock dialog waits for the keyring, cannot be dismissed meanwhile, and reads the provider again", async () => {
    let release;
    let locked = true;
    await withPanel(
      {
        settings: tokenCursor,
        reply: async (cmd, _args, now) => {
          if (cmd === "refresh_provider")
            return locked ? { ok: false, error: "Saved connection is locked. Unlock it to continue." } : { ok: true, value: cursorSnapshot(now) };
          if (cmd === "unlock_saved_connection") {
            await new Promise((resolve) => (release = resolve));
            locked = false;
          }
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await page.getByRole("button", { name: "Unlock Cursor saved connection" }).click();
        const dialog = page.getByRole("dialog", { name: "Unlock Cursor connection" });
        await dialog.getByRole("button", { name: "Unlock the keyring" }).click();
        const waiting = dialog.getByRole("button", { name: "Waiting for the keyring…" });
        await waiting.waitFor();
        assert.equal(await waiting.isDisabled(), true);
        await page.keyboard.press("Escape");
        await settle(page, { held: 1 });
        assert.equal(await dialog.isVisible(), true);
        const reads = panel.sent("refresh_provider").length;
        release();
        await dialog.waitFor({ state: "detached" });
        await page.locator("[data-reorder-id=cursor] .connection-state").getByText("Connected with account token").waitFor();
        assert.ok(panel.sent("refresh_provider").length > reads);
        assert.equal(await page.getByRole("button", { name: "Unlock Cursor saved connection" }).count(), 0);
      },
    );
  });

  test("Replace token saves the new token through the change, as a new pending write", async () => {
    let pendingAtAnswer;
    await withPanel(
      {
        settings: tokenCursor,
        reply: async (cmd, args, now, panel) => {
          if (cmd === "connect_account_token") {
            await panel.sendChange(args, cursorSnapshot(now));
            pendingAtAnswer = (await stored(panel.page)).pendingCredentialWrites;
            return { ok: true, value: cursorSnapshot(now) };
          }
          if (cmd === "refresh_provider") return { ok: true, value: cursorSnapshot(now) };
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await page.getByRole("button", { name: "Replace Cursor token" }).click();
        const dialog = page.getByRole("dialog", { name: "Connect Cursor" });
        await dialog.getByRole("button", { name: "Use profile and remove token" }).waitFor();
        // Live in token mode, the token form is already unfolded.
        await dialog.getByLabel("Account access token").fill("replacement-token");
        await dialog.getByRole("button", { name: "Connect with token" }).click();
        await dialog.waitFor({ state: "detached" });
        const call = panel.sent("connect_account_token")[0].args;
        assert.deepEqual([call.providerId, call.token, call.accountId], ["cursor", "replacement-token", null]);
        assert.deepEqual(pendingAtAnswer, [{ id: "cursor", generation: call.generation }]);
        const settings = await stored(page);
        assert.deepEqual([settings.pendingCredentialWrites, settings.liveProviders, settings.tokenProviders], [[], ["cursor"], ["cursor"]]);
        assert.equal(panel.sent("forget_account_token").length, 0);
      },
    );
  });

  // [name, settings, the core's answer to forget_account_token (none: not asked), what is stored after, alert]
  const cases = [
    [
      "a local connection is ended by the settings alone",
      { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      "Codex",
      undefined,
      { liveProviders: [], ignoredLocalProviders: ["codex"], tokenProviders: [], pendingCredentialRemovals: [] },
      "",
    ],
    [
      "a token connection removes the saved token and keeps token mode",
      tokenCursor,
      "Cursor",
      { ok: true, value: null },
      { liveProviders: [], ignoredLocalProviders: ["cursor"], tokenProviders: ["cursor"], pendingCredentialRemovals: [] },
      "",
    ],
    [
      "a failed token removal is undone and said",
      tokenCursor,
      "Cursor",
      { ok: false, error: "The keyring refused the change." },
      { liveProviders: ["cursor"], ignoredLocalProviders: [], tokenProviders: ["cursor"], pendingCredentialRemovals: [] },
      "The saved token could not be removed. Try disconnecting again.",
    ],
  ];
  for (const [name, settings, provider, answer, after, alert] of cases) {
    test(`disconnecting: ${name}`, async () => {
      await withPanel(
        {
          settings,
          reply: async (cmd, args, _now, panel) => {
            if (cmd === "forget_account_token") {
              await panel.sendChange(args);
              return answer;
            }
            return { ok: true, value: null };
          },
        },
        async (panel) => {
          const { page } = panel;
          await openConnections(page);
          await page.getByRole("button", { name: `Disconnect ${provider}` }).click();
          if (alert) await page.locator(".quick-connections > [role=alert]").getByText(alert).waitFor();
          else await page.getByRole("button", { name: `Connect ${provider}` }).waitFor();
          assert.equal(panel.sent("forget_account_token").length, answer ? 1 : 0);
          const stored_ = await stored(page);
          assert.deepEqual(
            Object.fromEntries(Object.keys(after).map((key) => [key, stored_[key] ?? []])),
            after,
          );
        },
      );
    });
  }

  test("switching back to a local profile is refused while no local profile is found", async () => {
    const found = [[], ["cursor"]];
    await withPanel(
      {
        settings: tokenCursor,
        reply: async (cmd, args, _now, panel) => {
          if (cmd === "discover_local_providers") return { ok: true, value: found.shift() };
          if (cmd === "forget_account_token") {
            await panel.sendChange(args);
            return { ok: true, value: null };
          }
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await page.getByRole("button", { name: "Replace Cursor token" }).click();
        const dialog = page.getByRole("dialog", { name: "Connect Cursor" });
        await dialog.getByRole("button", { name: "Use profile and remove token" }).click();
        await dialog.getByRole("alert").getByText("No local profile was found. Your account token is still selected.").waitFor();
        assert.deepEqual(panel.sent("discover_local_providers").at(-1).args, { providerIds: ["cursor"] });
        assert.equal(panel.sent("forget_account_token").length, 0);
        let settings = await stored(page);
        assert.deepEqual([settings.liveProviders, settings.tokenProviders], [["cursor"], ["cursor"]]);

        await dialog.getByRole("button", { name: "Use profile and remove token" }).click();
        await dialog.waitFor({ state: "detached" });
        assert.equal(panel.sent("forget_account_token").length, 1);
        settings = await stored(page);
        assert.deepEqual([settings.liveProviders, settings.tokenProviders], [["cursor"], []]);
      },
    );
  });
});

describe("more providers, further", () => {
  const deepseek = { ...consented, enabled: [], additionalConnections: [{ id: "deepseek", label: "Work", consentVersion: 1, enabled: true }] };

  test("Replace key opens the dialog with the current label and saves the new key under one record", async () => {
    await withPanel(
      {
        settings: deepseek,
        reply: async (cmd, args, now, panel) => {
          if (cmd === "connect_additional_provider") {
            await panel.sendChange(args, deepseekSnapshot(now));
            return { ok: true, value: deepseekSnapshot(now) };
          }
          if (cmd === "refresh_additional_provider") return { ok: true, value: deepseekSnapshot(now) };
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await page.getByText("More providers").click();
        await page.getByRole("button", { name: "Replace DeepSeek key" }).click();
        const dialog = page.getByRole("dialog", { name: "Connect DeepSeek" });
        assert.equal(await dialog.getByLabel("Account label").inputValue(), "Work");
        assert.equal(await dialog.getByLabel("Allow this provider’s read-only usage connection.").isChecked(), false);
        await dialog.getByLabel("Account label").fill("Personal");
        await dialog.getByLabel("API key").fill("sk-new");
        await dialog.getByLabel("Allow this provider’s read-only usage connection.").check();
        await dialog.getByRole("button", { name: "Connect DeepSeek" }).click();
        await dialog.waitFor({ state: "detached" });
        assert.deepEqual(panel.sent("connect_additional_provider")[0].args.token, "sk-new");
        assert.equal(panel.sent("forget_additional_provider").length, 0);
        assert.deepEqual((await stored(page)).additionalConnections, [{ id: "deepseek", label: "Personal", consentVersion: 1, enabled: true }]);
      },
    );
  });

  test("the other requested providers open their dashboards, and say when that fails", async () => {
    const answers = [{ ok: false, error: "No browser." }, { ok: true, value: null }];
    await withPanel(
      { settings: { ...consented, enabled: [] }, reply: (cmd) => (cmd === "open_provider_page" ? answers.shift() : { ok: true, value: null }) },
      async (panel) => {
        const { page } = panel;
        await openConnections(page);
        await page.getByText("More providers").click();
        const other = page.locator(".additional-other");
        assert.equal(await other.evaluate((details) => details.open), false);
        await other.getByText("Other requested providers").click();
        await other.getByText("Tracking unavailable").first().waitFor();
        const open = other.getByRole("button", { name: "Open Microsoft Copilot dashboard" });
        assert.equal(await open.getAttribute("title"), "Open dashboard · tracking unavailable");
        await open.click();
        await page.locator(".additional-picker > [role=alert]").getByText("The provider dashboard could not be opened.").waitFor();
        await open.click();
        await page.locator(".additional-picker > [role=alert]").waitFor({ state: "detached" });
        assert.deepEqual(panel.sent("open_provider_page").map((c) => c.args), [
          { providerId: "microsoft-copilot", page: "usage" },
          { providerId: "microsoft-copilot", page: "usage" },
        ]);
        await other.getByText("Other requested providers").click();
        // A search opens the list by itself and keeps only what matches.
        await page.getByLabel("Search providers").fill("duck");
        assert.equal(await other.evaluate((details) => details.open), true);
        assert.deepEqual(await other.locator("li > span:first-of-type").allTextContents(), ["Duck.ai"]);
      },
    );
  });

  test("the provider's own page shows the reading in full, its dashboard and its health", async () => {
    const opened = [{ ok: false, error: "No browser." }, { ok: true, value: null }];
    await withPanel(
      {
        settings: deepseek,
        reply: (cmd, _args, now) => {
          if (cmd === "refresh_additional_provider") return { ok: true, value: deepseekSnapshot(now) };
          if (cmd === "open_provider_page") return opened.shift();
          return { ok: true, value: null };
        },
      },
      async (panel) => {
        const { page } = panel;
        await page.getByRole("button", { name: "DeepSeek details" }).click();
        const card = page.locator(".additional-card[data-provider=deepseek]");
        await card.getByText(/^Reported by DeepSeek · .+\. Balances and credits are separate from local token-value estimates\.$/).waitFor();
        assert.equal(await card.locator(".card-heading, h2, h3").count(), 0);
        assert.equal(await card.getByRole("definition").first().textContent(), "USD 12.50");
        await card.getByText("Top up soon.").waitFor();

        await card.getByRole("button", { name: "Usage dashboard" }).click();
        await card.getByRole("status").getByText("The provider dashboard could not be opened.").waitFor();
        await card.getByRole("button", { name: "Usage dashboard" }).click();
        await card.getByRole("status").waitFor({ state: "detached" });
        assert.deepEqual(panel.sent("open_provider_page").at(-1).args, { providerId: "deepseek", page: "usage" });

        const reads = panel.sent("refresh_additional_provider").length;
        await card.locator(".connection-health summary").click();
        await card.getByRole("button", { name: "Refresh this connection" }).click();
        await settle(page);
        const forced = panel.sent("refresh_additional_provider").slice(reads);
        assert.deepEqual(forced.map((c) => c.args), [{ providerId: "deepseek", forceRefresh: true }]);
      },
    );
  });
});

test("a provider's page offers its dashboard only when the provider has one", async () => {
  const providers = [
    ["deepseek", "DeepSeek", 1],
    ["muse", "Meta Muse", 0],
    ["xal", "Xal", 0],
  ];
  await withPanel(
    {
      settings: { ...consented, enabled: [], additionalConnections: providers.map(([id, name]) => ({ id, label: name, consentVersion: 1, enabled: true })) },
      reply: (cmd, args, now) =>
        cmd === "refresh_additional_provider"
          ? { ok: true, value: { ...deepseekSnapshot(now), id: args.providerId, name: args.providerId, notice: null } }
          : { ok: true, value: null },
    },
    async (panel) => {
      const { page } = panel;
      for (const [id, name, buttons] of providers) {
        await page.getByRole("button", { name: `${name} details` }).click();
        const card = page.locator(`.additional-card[data-provider=${id}]`);
        await card.getByText(/^Reported by /).waitFor();
        assert.equal(await card.getByRole("button", { name: "Usage dashboard" }).count(), buttons, id);
        if (id === "muse") await page.screenshot({ path: "test-results/additional-page-no-dashboard.png" });
      }
      assert.deepEqual(panel.problems, []);
    },
  );
});

describe("preview mode", () => {
  test("outside the desktop app the page offers sample data and refuses profiles and providers", async () => {
    await withPanel({ settings: { ...consented, enabled: [] }, bridge: false }, async (panel) => {
      const { page } = panel;
      await openConnections(page);
      assert.equal(await page.getByRole("button", { name: "Enable live Claude usage" }).count(), 0);
      await page.getByText("About connections").click();
      await page.getByText("In the desktop app Tessaline reads each provider with the sign-in you already use on this computer.").waitFor();

      await page.getByText("Multiple local accounts").click();
      await page.getByLabel("Account label").fill("Work");
      await page.getByLabel("Local profile directory").fill("/home/me/.codex-work");
      await page.getByRole("button", { name: "Add local account" }).click();
      await page.getByText("Add local accounts in the desktop app. Browser preview cannot read local profiles.").waitFor();
      assert.deepEqual((await stored(page)).profiles ?? [], []);

      await page.getByText("More providers").click();
      assert.equal(await page.getByRole("button", { name: "Connect DeepSeek" }).isDisabled(), true);
      await page.locator(".additional-other summary").click();
      assert.equal(await page.getByRole("button", { name: "Open Duck.ai dashboard" }).isDisabled(), true);

      await page.getByRole("button", { name: "Connect Codex" }).click();
      const dialog = page.getByRole("dialog", { name: "Connect in the desktop app." });
      await dialog.getByText("This browser preview cannot read local sign-ins. Explore sample data to see how Tessaline looks.").waitFor();
      assert.equal(await dialog.getByText("Advanced: use an account token instead").count(), 0);
      await dialog.getByRole("button", { name: "Explore sample data" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.equal((await stored(page)).demo, true);
      assert.deepEqual(panel.calls, []);
    });
  });
});

// Pictures of the page at the narrowest width, kept as test artefacts; nothing may stick out
// sideways, which is how cut text and controls pushed over each other show up first.
describe("pictures at 360 px", () => {
  const overflowing = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll(".quick-connections *, dialog *")]
        .filter((element) => element.getClientRects().length > 0)
        .filter((element) => element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX === "visible")
        .map((element) => element.className || element.tagName),
    );
  const within = (page) =>
    page.evaluate(() => document.querySelector(".quick-scroll").scrollWidth <= document.querySelector(".quick-scroll").clientWidth);

  for (const theme of ["light", "dark"]) {
    test(`the connections page and the picker in the ${theme} theme`, async () => {
      const panel = await openPanel(server.url, {
        settings: {
          ...consented,
          theme,
          enabled: ["claude", "codex", "cursor"],
          liveProviders: ["claude", "codex", "cursor"],
          tokenProviders: ["cursor"],
          profiles: [{ key: "work", providerId: "codex", label: "Work laptop", directory: "/home/me/.codex-work", paused: false }],
          additionalConnections: [
            { id: "deepseek", label: "DeepSeek", consentVersion: 1, enabled: true },
            { id: "kiro", label: "Kiro", consentVersion: 1, enabled: true },
          ],
          pendingCredentialRemovals: ["external-zai"],
        },
        reply: (cmd, args, now) => {
          if (cmd === "refresh_additional_provider")
            return args.providerId === "deepseek"
              ? { ok: true, value: deepseekSnapshot(now) }
              : { ok: false, error: "Kiro's files could not be read." };
          if (cmd === "refresh_provider" && args.providerId === "cursor") return { ok: false, error: "Saved connection is locked." };
          if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
          return { ok: true, value: null };
        },
      });
      const { page } = panel;
      try {
        await page.setViewportSize({ width: 360, height: 1400 });
        await openConnections(page);
        await page.getByText("Multiple local accounts").click();
        await page.getByText("Unlock saved connection").first().waitFor();
        await page.screenshot({ path: `test-results/connections-${theme}.png`, fullPage: true });
        assert.deepEqual(await overflowing(page), []);
        assert.ok(await within(page));

        await page.getByText("More providers").click();
        await page.locator(".additional-status").getByText("Needs attention").waitFor();
        await page.locator(".additional-other summary").click();
        await page.locator(".additional-picker > summary").evaluate((summary) => summary.scrollIntoView({ block: "start" }));
        await page.screenshot({ path: `test-results/connections-picker-${theme}.png` });
        assert.deepEqual(await overflowing(page), []);
        assert.ok(await within(page));

        await page.getByRole("button", { name: "Replace DeepSeek key" }).click();
        await page.getByRole("dialog").waitFor();
        await page.screenshot({ path: `test-results/connections-dialog-${theme}.png` });
        assert.deepEqual(await overflowing(page), []);
      } finally {
        await panel.close();
      }
    });
  }
});
