#pragma once

namespace ui::detail {

// The desktop's font configuration, read by fontconfig the first time any text is measured or
// drawn: dozens of XML files, the largest single cost of a program's first painted text. It needs
// neither the toolkit nor the display, so the application starts reading it on a thread of its
// own before it connects to the display, and the user-interface thread waits for what is left of
// that work before it builds its first window, rather than doing it all again beside it.

// Once, on the UI thread, before the toolkit's application object exists.
void StartReadingFontConfiguration();

// UI thread; returns at once after the first time, or when no reading was started.
void AwaitFontConfiguration();

}  // namespace ui::detail
