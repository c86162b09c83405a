#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform {

// One piece of what the status item shows, in points with the origin at the bottom-left
// corner of the drawing (y grows upwards), as the menu-bar layout computes it.
struct TrayElement {
    enum class Kind { AppIcon, Mark, Text };

    Kind kind = Kind::Text;
    // Mark: the provider whose mark is drawn ("claude", "codex", "cursor", "opencode").
    // Text: the text.
    std::string content;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    // 0.45 for a cached reading, else 1.0.
    double alpha = 1.0;

    bool operator==(const TrayElement&) const = default;
};

// The one reading that a tray host's square icon slot shows, drawn large: a strip of several
// readings side by side would be squeezed there until nothing of it can be read.
struct TrayBadge {
    // "42" (whole percent left, without its sign) or a short value text; empty for the
    // application icon.
    std::string text;
    // The share of the allowance left, 0 to 1, drawn as a bar under a percentage.
    std::optional<double> remaining;
    // 0.45 for a cached reading, else 1.0.
    double alpha = 1.0;

    bool operator==(const TrayBadge&) const = default;
};

// A whole status-item image: its size in points and its elements, drawn in order. Marks and
// texts are drawn in the tray's foreground colour (only their coverage matters); the
// application icon keeps its own colours. Hosts with square icon slots show the badge instead,
// and the label beside it where they show one.
struct TrayDrawing {
    double width = 0.0;
    double height = 0.0;
    std::vector<TrayElement> elements;
    TrayBadge badge;
    // The readings as plain text: "42% (cached)", or a strip's texts side by side.
    std::string label;

    bool operator==(const TrayDrawing&) const = default;
};

struct TextExtent {
    double width = 0.0;
    double height = 0.0;
};

// The status item as the menu-bar summary redraws it. Every call is made on the main thread.
// A setter that fails answers false and leaves what the item showed.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The height of the drawing, in points.
    virtual double bar_thickness() const = 0;
    // The size of `text` set in the tray font.
    virtual TextExtent measure_text(std::string_view text) = 0;
    // Whether the application icon is available to draw.
    virtual bool has_app_icon() const = 0;

    virtual bool set_image(const TrayDrawing& drawing) = 0;
    // The text beside the image. Tray hosts show the drawing's label there instead; their item's
    // title stays the application's name.
    virtual bool set_title(std::string_view title) = 0;
    virtual bool set_tooltip(std::string_view tooltip) = 0;
};

} // namespace tessaline::platform
