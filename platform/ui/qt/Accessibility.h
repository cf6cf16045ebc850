#pragma once

namespace ui::detail {

// Tells assistive technology what our own widgets are: windows as dialogs (the main window as
// a frame), links as links that can be opened, buttons whose press never holds the request up,
// the report grid as a table of what it shows.
// Once, with the application object.
void InstallAccessibility();

}  // namespace ui::detail
