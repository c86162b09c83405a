#pragma once

namespace tessaline::platform::linux_desktop {

// The page tells, by this handler, that it has drawn a frame at its size ([width, height] in
// points) since it became visible or was resized: two animation frames after that, the first
// has gone to the screen. The panel shows only once such a frame is at its own size, so the size
// counts only where it held from the start of the chain through both frames; otherwise a frame
// was laid out for another size, and the chain starts again at the new one. Run in every load
// before the page's own scripts.
inline constexpr const char* kDrawnHandler = "tessalineDrawn";
inline constexpr const char* kDrawnScript = R"((() => {
  const drawn = () => {
    const size = [innerWidth, innerHeight];
    const held = () => innerWidth === size[0] && innerHeight === size[1];
    requestAnimationFrame(() => {
      if (!held()) return drawn();
      requestAnimationFrame(() => {
        if (!held()) drawn();
        else window.webkit.messageHandlers.tessalineDrawn.postMessage(size);
      });
    });
  };
  const whenVisible = () => { if (document.visibilityState === 'visible') drawn(); };
  document.addEventListener('visibilitychange', whenVisible);
  window.addEventListener('resize', whenVisible);
  if (document.readyState === 'complete') whenVisible();
  else window.addEventListener('load', whenVisible, {once: true});
})();)";

} // namespace tessaline::platform::linux_desktop
