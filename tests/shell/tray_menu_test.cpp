/*
 * Checks the tray menu in two halves: the list of entries built from a language's strings and a
 * flag for the updater, and the routing of a chosen entry's id to its action. The ids link the
 * halves, so they must match exactly.
 */
#include "shell/tray_menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

TEST(TrayMenu, EntriesInOrderWithTheUpdateEntryShownOnlyWithAnUpdater) {
    const auto items = tray_menu_items(native_strings_of(Language::Fr), false);
    const std::vector<TrayMenuItem> expected = {
        {"version", "Tessaline 0.1.5", false, false, true},
        {"", "", false, true, true},
        {"show", "Ouvrir Tessaline", true, false, true},
        {"update", "Rechercher des mises \u00E0 jour\u2026", true, false, false},
        {"quit", "Quitter Tessaline", true, false, true},
    };
    EXPECT_EQ(items, expected);
    // Index 3 is the update entry, which stays in the list when hidden, so positions do not shift.
    EXPECT_TRUE(tray_menu_items(native_strings_of(Language::En), true)[3].visible);
}

TEST(TrayMenu, EventsRunTheirEntrysAction) {
    std::vector<std::string> ran;
    const TrayMenuActions actions{[&] { ran.push_back("show"); }, [&] { ran.push_back("update"); },
                                  [&] { ran.push_back("quit"); }};
    // The version line, the separator's empty id and the wrongly capitalised "Quit" must run
    // nothing.
    for (std::string_view id : {"show", "update", "quit", "version", "", "Quit"}) {
        on_menu_event(id, actions);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"show", "update", "quit"}));
    on_menu_event("update", TrayMenuActions{}); // no updater: nothing to run
}

} // namespace
} // namespace tessaline::shell
