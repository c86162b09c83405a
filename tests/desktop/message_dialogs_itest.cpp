// The message dialogs (an error message, and the update question with its two buttons) as GTK
// shows them on a display of the test's own without a window manager: where they open, and that
// the key the user presses answers them. Pictures of both are kept for a reviewer.

#include "desktop/glib_main_thread.h"
#include "desktop/gtk_message_dialogs.h"
#include "private_display.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {
namespace {

using testing::PrivateDisplay;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// GTK on a display of the test's own, its main loop on a thread of its own (the dialogs' main
// thread), so that the test's thread can ask and look at the screen while the loop runs. GTK
// opens its display once in a process and does not close it cleanly, so the display lives as
// long as the process: nothing of GTK's is left to meet a display that went away.
class GtkOnDisplay {
public:
    static GtkOnDisplay& shared() {
        static GtkOnDisplay instance;
        return instance;
    }

    ~GtkOnDisplay() {
        if (opened_) {
            main_thread_.post([] { gtk_main_quit(); });
            thread_.join();
        }
    }

    GtkOnDisplay(const GtkOnDisplay&) = delete;
    GtkOnDisplay& operator=(const GtkOnDisplay&) = delete;

    const PrivateDisplay& display() const { return display_; }
    bool opened() const { return opened_; }
    GlibMainThread& main_thread() { return main_thread_; }

    // Answers every dialog that is open, as its cancel button would, so that a thread that asked
    // can go on after the test failed.
    void cancel_open_dialogs() {
        main_thread_.post([] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* each = windows; each != nullptr; each = each->next) {
                if (GTK_IS_DIALOG(each->data)) {
                    gtk_dialog_response(GTK_DIALOG(each->data), GTK_RESPONSE_CANCEL);
                }
            }
            g_list_free(windows);
        });
    }

private:
    GtkOnDisplay() : display_(kScreenWidth, kScreenHeight) {
        if (!display_.name()) {
            return;
        }
        std::promise<bool> started;
        auto result = started.get_future();
        thread_ = std::thread([name = *display_.name(), &started]() mutable {
            gdk_set_allowed_backends("x11");
            std::string program = "message-dialogs-test";
            std::string option = "--display";
            char* args[] = {program.data(), option.data(), name.data(), nullptr};
            char** argv = args;
            int argc = 3;
            const bool opened = gtk_init_check(&argc, &argv);
            started.set_value(opened);
            if (opened) {
                gtk_main();
            }
        });
        opened_ = result.get();
        if (!opened_) {
            thread_.join();
        }
    }

    PrivateDisplay display_;
    GlibMainThread main_thread_;
    std::thread thread_;
    bool opened_ = false;
};

struct DialogCase {
    std::string name;  // of the picture
    std::string title; // the window's title, which finds it on the screen
    std::function<bool(GtkMessageDialogs&, const std::string& title)> show;
    bool answer; // after Return
};

TEST(MessageDialogs, OpenCentredOnTheScreenAndAnswerTheKeyboard) {
    if (auto tool = testing::missing_display_tool()) {
        GTEST_SKIP() << *tool << " is not installed";
    }
    auto& gtk = GtkOnDisplay::shared();
    const auto& display = gtk.display();
    ASSERT_TRUE(display.name()) << "the display did not start";
    ASSERT_TRUE(gtk.opened()) << "GTK could not open the display";
    GtkMessageDialogs dialogs(gtk.main_thread());

    const DialogCase cases[] = {
        {"message-dialog-error", "Tessaline error message",
         [](GtkMessageDialogs& shown, const std::string& title) {
             shown.show_message(MessageKind::Error, title,
                                "The update could not be installed. Try again later.");
             return true;
         },
         true},
        // The update question: Return takes its default button, the one that confirms.
        {"message-dialog-update", "Tessaline update question",
         [](GtkMessageDialogs& shown, const std::string& title) {
             return shown.ask(MessageKind::Information, title,
                              "Tessaline 9.9.9 is available. Install it now?", "Install", "Later");
         },
         true},
    };
    for (const auto& dialog : cases) {
        SCOPED_TRACE(dialog.name);
        auto answer =
            std::async(std::launch::async, [&] { return dialog.show(dialogs, dialog.title); });
        // Whatever fails below, the dialog is answered before the asking thread is joined.
        const testing::AtScopeEnd answered([&answer, &gtk] {
            while (answer.valid() &&
                   answer.wait_for(PrivateDisplay::kPatience) != std::future_status::ready) {
                gtk.cancel_open_dialogs();
            }
        });

        auto window = display.wait_for_window({"--name", "^" + dialog.title + "$"});
        ASSERT_TRUE(window) << window.error();
        const auto geometry = display.geometry(*window);
        ASSERT_TRUE(geometry);
        EXPECT_GT(geometry->width, 0);
        EXPECT_GT(geometry->height, 0);
        // In the middle of the screen, to within the pixel that halving an odd size loses.
        EXPECT_NEAR(geometry->x, (kScreenWidth - geometry->width) / 2, 1)
            << "width " << geometry->width;
        EXPECT_NEAR(geometry->y, (kScreenHeight - geometry->height) / 2, 1)
            << "height " << geometry->height;
        EXPECT_TRUE(display.picture(std::filesystem::path(TESSALINE_TEST_ARTIFACT_DIR) /
                                    (dialog.name + ".png")));

        // With no window manager the keyboard goes to the window under the pointer.
        auto pressed = display.run_tool(
            "/usr/bin/xdotool", {"mousemove", "--window", *window, "10", "10", "key", "Return"});
        EXPECT_TRUE(pressed) << pressed.error();
        ASSERT_EQ(answer.wait_for(PrivateDisplay::kPatience), std::future_status::ready)
            << "the dialog did not take the key";
        EXPECT_EQ(answer.get(), dialog.answer);
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
