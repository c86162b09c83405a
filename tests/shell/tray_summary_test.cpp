/*
 * Follows a tray summary from its JSON arguments to the status item. A call is first decoded and
 * validated, and a refusal there leaves the item untouched. An accepted call sets the reading,
 * which is a badge with a label, and then the tooltip. The label takes one of two forms: a single
 * reading, or a strip of several joined by dots. A fake item records the calls and can refuse
 * either step, and a small fixed catalog stands in for the provider list.
 */
#include "shell/tray_summary.h"

#include "support/text.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::shell {
namespace {

using nlohmann::json;
using platform::TrayBadge;

// A status item that records every change in order.
class FakeStatusItem final : public platform::StatusItem {
public:
    bool app_icon = true;
    // When set, the matching setter below reports failure, which lets a test break one step at a
    // time.
    bool refuse_reading = false;
    bool refuse_tooltip = false;
    std::vector<std::string> calls;
    TrayBadge badge;
    std::string label;
    std::string tooltip;

    bool has_app_icon() const override { return app_icon; }
    bool set_reading(const TrayBadge& shown, std::string_view text) override {
        // The attempt is recorded before the refusal, so calls shows what was tried while badge
        // and label keep what was last accepted.
        calls.push_back(fmt::format("reading '{}'", text));
        if (refuse_reading) {
            return false;
        }
        badge = shown;
        label = text;
        return true;
    }
    bool set_tooltip(std::string_view text) override {
        calls.push_back(fmt::format("tooltip '{}'", text));
        if (refuse_tooltip) {
            return false;
        }
        tooltip = text;
        return true;
    }
};

// "kimi" is a ready catalog provider, "glm" one still under review, "opencode" ready.
std::optional<MenuBarCatalogEntry> catalog_lookup(std::string_view id) {
    if (id == "kimi") {
        return MenuBarCatalogEntry{"Kimi", true};
    }
    if (id == "glm") {
        return MenuBarCatalogEntry{"GLM", false};
    }
    if (id == "opencode") {
        return MenuBarCatalogEntry{"OpenCode", true};
    }
    // Ids such as "claude", "codex" and "cursor" end up here too, yet the tests below accept them,
    // so they are known without the catalog.
    return std::nullopt;
}

const MenuBarCatalog kCatalog = catalog_lookup;

// Builds a status in its object form with all six keys present; a remaining or value that does not
// apply is sent as null.
json reading(std::string provider, json remaining, json value = nullptr, bool cached = false,
             bool demo = false, bool warning = false) {
    return {{"provider", provider}, {"remaining", remaining}, {"value", value},
            {"cached", cached},     {"demo", demo},           {"warning", warning}};
}

// Both items and more can be absent: items is then null and more is empty, which is not the same
// as a more of 0.
SetTraySummaryArguments summary_call(std::string summary, json status, json items = nullptr,
                                     std::optional<std::uint8_t> more = std::nullopt) {
    SetTraySummaryArguments arguments;
    arguments.summary = std::move(summary);
    arguments.status = std::move(status);
    arguments.items = std::move(items);
    arguments.more = more;
    return arguments;
}

// Used with multi-byte characters, so that the length limits are shown to count characters and not
// bytes.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

std::string argument_error(std::string_view key, std::string_view detail) {
    return argument_error_text("set_tray_summary", key, detail);
}

// Each refusal is compared by its exact text, which also pins the order of the checks where a call
// has more than one fault.
TEST(TraySummary, RefusedSummariesLeaveTheItemAsItWas) {
    const json claude = reading("claude", 42);
    // 101 fits the 0 to 255 that decoding accepts but lies above 100 percent, so it is refused as
    // a value and not as a malformed argument.
    const json bad_item = reading("claude", 101);
    struct Case {
        std::string name;
        SetTraySummaryArguments call;
        std::string rejection;
    };
    // Six items with a bad one among them are refused for the list, not for the value, so the
    // count is checked before the items. With two items the bad one is reached and named as an
    // invalid value. A reading needs exactly one of value and remaining: both or neither is
    // refused. 256 and -1 already fail in decoding, so they give an argument error, unlike 101.
    const std::vector<Case> cases = {
        {"1,025 characters", summary_call(repeat("\xC3\xA9", 1025), claude),
         std::string(kTraySummaryTooLongText)},
        {"101 left", summary_call("s", reading("claude", 101)),
         std::string(kInvalidMenuBarValueText)},
        {"six items, one of them invalid",
         summary_call("s", claude, json::array({claude, claude, bad_item, claude, claude, claude})),
         std::string(kInvalidMenuBarProvidersText)},
        {"more without items", summary_call("s", claude, nullptr, 2),
         std::string(kInvalidMenuBarProvidersText)},
        {"more above 99", summary_call("s", claude, json::array({claude, claude}), 100),
         std::string(kInvalidMenuBarProvidersText)},
        {"an invalid second item", summary_call("s", claude, json::array({claude, bad_item})),
         std::string(kInvalidMenuBarValueText)},
        {"value of 49 characters", summary_call("s", reading("claude", nullptr, repeat("x", 49))),
         std::string(kInvalidMenuBarValueText)},
        {"empty value", summary_call("s", reading("claude", nullptr, "")),
         std::string(kInvalidMenuBarValueText)},
        {"value with a tab", summary_call("s", reading("claude", nullptr, "4\t2")),
         std::string(kInvalidMenuBarValueText)},
        {"value and remaining", summary_call("s", reading("claude", 4, "4")),
         std::string(kInvalidMenuBarValueText)},
        {"neither value nor remaining", summary_call("s", reading("claude", nullptr)),
         std::string(kInvalidMenuBarValueText)},
        {"unknown provider", summary_call("s", reading("Claude", 4)),
         std::string(kUnknownMenuBarProviderText)},
        {"catalog provider under review", summary_call("s", reading("glm", 4)),
         std::string(kUnknownMenuBarProviderText)},
        {"unknown key",
         summary_call("s", json{{"provider", "claude"},
                                {"remaining", 4},
                                {"cached", false},
                                {"demo", false},
                                {"colour", "red"}}),
         argument_error("status", "unknown field `colour`, expected one of `provider`, "
                                  "`remaining`, `value`, `cached`, `demo`, `warning`")},
        {"missing cached",
         summary_call("s", json{{"provider", "claude"}, {"remaining", 4}, {"demo", false}}),
         argument_error("status", "missing field `cached`")},
        {"remaining 256", summary_call("s", reading("claude", 256)),
         argument_error("status", "invalid value: integer `256`, expected an integer from 0 to "
                                  "255 or null")},
        {"remaining -1", summary_call("s", reading("claude", -1)),
         argument_error("status", "invalid value: integer `-1`, expected an integer from 0 to "
                                  "255 or null")},
        {"array of four", summary_call("s", json::array({"claude", 4, nullptr, false})),
         argument_error("status", "invalid length 4, expected a tray status of 5 or 6 values")},
        {"items not a list", summary_call("s", claude, json::object()),
         argument_error("items", "invalid type: map, expected a sequence or null")},
        {"no status item yet", summary_call("s", claude), std::string(kTrayUnavailableText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatusItem item;
        // This case is picked out by its name, so the text here and in the table must change
        // together.
        platform::StatusItem* target = c.name == "no status item yet" ? nullptr : &item;
        EXPECT_EQ(set_tray_summary(target, c.call, kCatalog, native_strings_of(Language::En)),
                  std::unexpected(c.rejection));
        // Validation must come before the first change to the item, otherwise a refused call could
        // leave it half updated.
        EXPECT_TRUE(item.calls.empty());
    }
}

TEST(TraySummary, AcceptsTheLongestSummaryAndValueAndTheArrayForm) {
    FakeStatusItem item;
    // The limits themselves are allowed: 1,024 characters of three bytes make 3,072 bytes of
    // summary, and 48 characters of two bytes make 96 bytes of value. The array form gives the
    // fields by position, and its sixth one, the warning, may be null or left out.
    const auto accepted = {
        summary_call(repeat("\xE2\x80\xA6", 1024), reading("claude", 100)),
        summary_call("s", reading("codex", nullptr, repeat("\xC3\xA9", 48))),
        summary_call("s", json::array({"cursor", 7, nullptr, false, false})),
        summary_call("s", json::array({"cursor", 7, nullptr, false, false, nullptr})),
        summary_call("s", reading("opencode", 3)),
    };
    for (const auto& call : accepted) {
        EXPECT_TRUE(set_tray_summary(&item, call, kCatalog, native_strings_of(Language::En)));
    }
}

// These titles begin with a space, unlike the labels that set_tray_summary hands to the item.
TEST(TraySummary, TitlesOfOneReading) {
    struct Case {
        json status;
        Language language;
        std::string title;
    };
    // The cached suffix takes the place of the warning sign: a reading with both flags gives " 42%
    // (cached)", and only an uncached one shows the sign. The demo word goes in front and combines
    // with the suffix. The words and brackets follow the language, and the Japanese suffix has no
    // space before it.
    const std::vector<Case> cases = {
        {reading("claude", 100), Language::En, " 100%"},
        {reading("claude", 42, nullptr, true, false, true), Language::En, " 42% (cached)"},
        {reading("claude", 42, nullptr, true, true), Language::En, " Demo 42% (cached)"},
        {reading("codex", 42, nullptr, false, false, true), Language::En, " 42% \u26A0"},
        {reading("cursor", nullptr, "\u2026"), Language::En, " \u2026"},
        {reading("kimi", 0), Language::En, " 0%"},
        {reading("claude", 42, nullptr, true, true), Language::Fr, " D\u00E9mo 42% (en cache)"},
        {reading("claude", 42, nullptr, true), Language::Ja,
         " 42%\uFF08\u30AD\u30E3\u30C3"
         "\u30B7\u30E5\uFF09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The status is decoded from JSON as a real call would be, so the titles cover the
        // defaults of decoding as well.
        auto status = read_tray_status(c.status, "status");
        ASSERT_TRUE(status);
        EXPECT_EQ(tray_status_title(*status, kCatalog, native_strings_of(c.language)), c.title);
    }
}

TEST(TraySummary, SingleReadingShowsItsBadgeAndLabel) {
    FakeStatusItem item;
    ASSERT_TRUE(set_tray_summary(
        &item, summary_call("Claude 42% left", reading("claude", 42, nullptr, true)), kCatalog,
        native_strings_of(Language::En)));
    // The reading is set before the tooltip, and the cached suffix belongs to the label alone: the
    // tooltip is the caller's summary behind the program's name.
    EXPECT_EQ(item.calls, (std::vector<std::string>{"reading '42% (cached)'",
                                                    "tooltip 'Tessaline · Claude 42% left'"}));
    // 42 left gives the text "42" and the fraction 42 / 100 = 0.42. The last number is 0.45 for
    // this cached reading, where the uncached ones further down have 1.0.
    EXPECT_EQ(item.badge, (TrayBadge{"42", 0.42, 0.45}));
}

TEST(TraySummary, SingleModeNeedsTheApplicationIconWithoutAMark) {
    struct Case {
        std::string name;
        SetTraySummaryArguments call;
        std::string label;
    };
    const json kimi = reading("kimi", 7);
    // A single reading of a catalog provider is labelled "7%" without its name, which appears only
    // in a strip. In the last case the label comes from the status, 7, and not from the one item,
    // 1.
    const std::vector<Case> cases = {
        {"nothing to show", summary_call("", nullptr), ""},
        {"catalog provider", summary_call("s", kimi), "7%"},
        // One item without "more" is validated but the status is what is shown.
        {"one item", summary_call("s", kimi, json::array({reading("claude", 1)}), 0), "7%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatusItem item;
        ASSERT_TRUE(set_tray_summary(&item, c.call, kCatalog, native_strings_of(Language::En)));
        EXPECT_EQ(item.label, c.label);

        // The same call must now fail before it touches the item, even when there is nothing to
        // show.
        FakeStatusItem without_icon;
        without_icon.app_icon = false;
        EXPECT_EQ(
            set_tray_summary(&without_icon, c.call, kCatalog, native_strings_of(Language::En)),
            std::unexpected(std::string(kApplicationIconMissingText)));
        EXPECT_TRUE(without_icon.calls.empty());
    }
}

TEST(TraySummary, SquareSlotAndLabelShowTheReadingWithoutTheMarks) {
    struct Case {
        std::string name;
        SetTraySummaryArguments call;
        TrayBadge badge;
        std::string label;
        std::string tooltip;
    };
    // The first reading is a demo with a warning and the second is cached, so one strip covers
    // both flags that show and the one that does not.
    const json items = json::array(
        {reading("cursor", 8, nullptr, false, true, true), reading("claude", 42, nullptr, true)});
    // An empty summary leaves just the program's name in the tooltip. A value text has no
    // fraction, so the badge carries only "$3". Without a status the strip's first reading fills
    // the badge: 8 left gives "8" and 0.08. With one, the badge follows the status, 9 and 0.09,
    // although codex is not in the strip, and a more of 3 ends the label with "+3".
    const std::vector<Case> cases = {
        {"nothing to show", summary_call("", nullptr), {}, "", "Tessaline"},
        {"value text",
         summary_call("Kimi $3", reading("kimi", nullptr, "$3", false, true)),
         {"$3", std::nullopt, 1.0},
         "Demo $3",
         "Tessaline \u00B7 Kimi $3"},
        {"strip without a status shows its first reading",
         summary_call("s", nullptr, items),
         {"8", 0.08, 1.0},
         "Demo 8% \u26A0 \u00B7 42%",
         "Tessaline \u00B7 s"},
        // The square slot shows the status, the reading shown by default; a catalog provider
        // goes by its name, one with a mark without it, cached ones without their suffix.
        {"strip with a status and more",
         summary_call("s", reading("codex", 9),
                      json::array({reading("claude", 42, nullptr, true), reading("kimi", 7),
                                   reading("opencode", 5)}),
                      3),
         {"9", 0.09, 1.0},
         "42% \u00B7 Kimi 7% \u00B7 5% \u00B7 +3",
         "Tessaline \u00B7 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatusItem item;
        ASSERT_TRUE(set_tray_summary(&item, c.call, kCatalog, native_strings_of(Language::En)));
        // Comparing the whole list also proves that each call sets the reading and the tooltip
        // exactly once.
        EXPECT_EQ(item.calls, (std::vector<std::string>{fmt::format("reading '{}'", c.label),
                                                        fmt::format("tooltip '{}'", c.tooltip)}));
        EXPECT_EQ(item.badge, c.badge);
    }
}

TEST(TraySummary, FailedStepsNameTheStep) {
    struct Case {
        std::string name;
        // Chooses a call with two items; a single item would fall back to the single form and give
        // the other message.
        bool strip;
        // A plain function pointer, so the lambdas in the table cannot capture and must work on
        // the item passed in.
        void (*breaks)(FakeStatusItem&);
        std::string rejection;
    };
    // The first and last case break the same setter, and only the form of the call decides whether
    // the icon or the strip is named as the failed step.
    const std::vector<Case> cases = {
        {"icon", false, [](FakeStatusItem& i) { i.refuse_reading = true; },
         std::string(kMenuBarIconFailedText)},
        {"tooltip", false, [](FakeStatusItem& i) { i.refuse_tooltip = true; },
         std::string(kTrayTooltipFailedText)},
        {"strip image", true, [](FakeStatusItem& i) { i.refuse_reading = true; },
         std::string(kMenuBarProvidersFailedText)},
    };
    const json claude = reading("claude", 42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatusItem item;
        c.breaks(item);
        const auto call = c.strip ? summary_call("s", claude, json::array({claude, claude}))
                                  : summary_call("s", claude);
        EXPECT_EQ(set_tray_summary(&item, call, kCatalog, native_strings_of(Language::En)),
                  std::unexpected(c.rejection));
    }
    // What succeeded before a failure stays: the new reading with the old tooltip.
    FakeStatusItem item;
    item.refuse_tooltip = true;
    (void)set_tray_summary(&item, summary_call("s", claude), kCatalog,
                           native_strings_of(Language::En));
    // The reading was accepted before the tooltip was refused, and it is not rolled back.
    EXPECT_EQ(item.label, "42%");
    EXPECT_EQ(item.tooltip, "");
}

} // namespace
} // namespace tessaline::shell
