// The page's report of a frame drawn at its size, run in WebKit's own JavaScript engine with the
// page's frames and size in the test's hands.

#include "desktop/page_drawn_report.h"

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// What the script meets in a panel's page: a visible, loaded document 360 x 302 points large,
// animation frames that run when the test says (frame()), a resize that fires the page's resize
// event (resize(w, h)), and the handler, whose reports are kept as "WxH".
constexpr const char* kPage = R"(
var window = globalThis;
var innerWidth = 360, innerHeight = 302;
var pending = [], reports = [], listeners = {};
var listen = (type, listener) => { (listeners[type] = listeners[type] || []).push(listener); };
var addEventListener = listen;
var document = {visibilityState: 'visible', readyState: 'complete', addEventListener: listen};
var requestAnimationFrame = (callback) => pending.push(callback);
var frame = () => { const due = pending; pending = []; due.forEach((callback) => callback()); };
var resize = (width, height) => {
  innerWidth = width;
  innerHeight = height;
  (listeners.resize || []).forEach((listener) => listener());
};
window.webkit = {messageHandlers: {tessalineDrawn: {postMessage: (size) => reports.push(size.join('x'))}}};
)";

std::string evaluate(JSCContext* context, const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* exception = jsc_context_get_exception(context)) {
        ADD_FAILURE() << "the script failed: " << jsc_exception_get_message(exception);
        jsc_context_clear_exception(context);
    }
    char* text = jsc_value_to_string(value);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
}

struct DrawnCase {
    std::string name;
    // Frames and resizes after the page has loaded visible at 360 x 302.
    std::string steps;
    // The reports by then, in order.
    std::string reports;
};

TEST(PageDrawnReport, AFrameCountsAtItsSizeOnlyWhenTheSizeHeldFromTheChainsStartToItsEnd) {
    const std::vector<DrawnCase> cases{
        {"two frames at an unchanged size", "frame(); frame();", "360x302"},
        {"one frame is not yet drawn", "frame();", ""},
        // The first frame was laid out at 302: the page is not drawn at 357 until a frame laid
        // out at 357 has gone to the screen, which the resize's own chain tells a frame later.
        {"resized between the two frames", "frame(); resize(360, 357); frame();", ""},
        {"resized between the two frames, a frame later",
         "frame(); resize(360, 357); frame(); frame();", "360x357"},
        // The first frame was laid out at 357, the second at 302 again: neither chain's size
        // held throughout, and only the chain started at 302 tells, after both of its frames.
        {"resized and back between frames", "resize(360, 357); frame(); resize(360, 302); frame();",
         ""},
        {"resized and back between frames, a frame later",
         "resize(360, 357); frame(); resize(360, 302); frame(); frame();", "360x302"},
        // Resized before the first frame: only the resize's chain tells, at the new size.
        {"resized before the first frame", "resize(360, 357); frame(); frame();", "360x357"},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        JSCContext* context = jsc_context_new();
        evaluate(context, kPage);
        evaluate(context, kDrawnScript);
        evaluate(context, c.steps);
        EXPECT_EQ(evaluate(context, "reports.join(',')"), c.reports);
        g_object_unref(context);
    }
}

// A hidden page draws nothing: it tells once it is shown.
TEST(PageDrawnReport, AHiddenPageTellsOnceShown) {
    JSCContext* context = jsc_context_new();
    evaluate(context, kPage);
    evaluate(context, "document.visibilityState = 'hidden'; document.readyState = 'loading';");
    evaluate(context, kDrawnScript);
    evaluate(context,
             "(listeners.load || []).forEach((listener) => listener()); frame(); frame();");
    EXPECT_EQ(evaluate(context, "reports.join(',')"), "");
    evaluate(context, "document.visibilityState = 'visible';"
                      "listeners.visibilitychange.forEach((listener) => listener());"
                      "frame(); frame();");
    EXPECT_EQ(evaluate(context, "reports.join(',')"), "360x302");
    g_object_unref(context);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
