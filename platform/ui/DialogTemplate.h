#pragma once

#include <span>
#include <string_view>

#include "platform/ui/Types.h"

// Dialog templates: the tables in res/ from which windows are built. Positions and sizes are in
// dialog units of the template font; the layer turns them into pixels with the base units 6 x 13
// of that font at 96 DPI, so a template has the same geometry on every machine.

namespace ui {

enum class ControlKind {
  Static,         // one or more lines of plain text, top-left aligned, wrapping at word ends
  GroupBox,       // a frame with a caption
  Edit,           // single-line unless cs::MultiLine
  PushButton,     // SetPicture turns it into a picture button
  DefPushButton,  // the button that Enter clicks
  PictureButton,  // a PNG above the caption (SetPicture); drawn pressed when checked
  CheckBox,       // an auto check box: a click toggles it, then its command runs
  Link,           // opens its target (or, without one, its caption) when it is an http(s) address
  ProgressBar,    // range 0..100 until told otherwise
  TabBar,         // text tabs; reach it with Window::Tabs(id)
  ReportGrid,     // the report grid; reach it with Window::Grid(id)
};

// Control styles, or-ed together in ControlTemplate::style.
namespace cs {
inline constexpr unsigned Visible = 0;  // the default; written where a table states it
inline constexpr unsigned TabStop = 0;  // the default for controls that take the focus
inline constexpr unsigned Hidden = 1u << 0;
inline constexpr unsigned Disabled = 1u << 1;
inline constexpr unsigned DigitsOnly = 1u << 2;   // edit: refuses anything but 0-9, typed or pasted
inline constexpr unsigned Password = 1u << 3;     // edit: characters hidden
inline constexpr unsigned ReadOnly = 1u << 4;     // edit: text can be selected and copied only
inline constexpr unsigned MultiLine = 1u << 5;    // edit: several lines
inline constexpr unsigned WantReturn = 1u << 6;   // multi-line edit: Enter starts a new line
inline constexpr unsigned VScroll = 1u << 7;      // multi-line edit: vertical scroll bar
inline constexpr unsigned HScroll = 1u << 8;      // multi-line edit: horizontal scroll bar
inline constexpr unsigned AutoHScroll = 1u << 9;  // edit: scrolls sideways; multi-line: no wrap
inline constexpr unsigned Border = 1u << 10;      // a thin frame (edits are always framed)
inline constexpr unsigned StaticEdge = 1u << 11;  // a sunken frame (statics, the report grid)
inline constexpr unsigned Checkable = 1u << 12;   // push/picture button: SetChecked draws it
                                                  // pressed; a click never toggles it
}  // namespace cs

struct ControlTemplate {
  int id = kNoId;
  ControlKind kind = ControlKind::Static;
  int x = 0;  // dialog units
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::u16string_view text;
  unsigned style = 0;
  // A caption names the field it describes (the id of that field): assistive technology reads
  // the caption as the field's name. Templates put captions anywhere in the table, so the link
  // is stated, never guessed from positions.
  int labelFor = kNoId;
  // The name assistive technology reads for a control without a caption of its own.
  std::u16string_view name = {};
};

// Window styles, or-ed together in DialogTemplate::style.
namespace ds {
inline constexpr unsigned Child = 1u << 0;        // a page inside another window (CreateChild)
inline constexpr unsigned Popup = 1u << 1;        // a top-level window
inline constexpr unsigned Caption = 1u << 2;      // title bar
inline constexpr unsigned SysMenu = 1u << 3;      // close box
inline constexpr unsigned MinimizeBox = 1u << 4;  // minimise box
inline constexpr unsigned ModalFrame = 1u << 5;   // dialog frame, fixed size
inline constexpr unsigned ThinBorder = 1u << 6;   // a one-pixel frame (windows without caption)
inline constexpr unsigned Visible = 1u << 7;      // shown as soon as CreateModeless/CreateChild ran
inline constexpr unsigned AppWindow = 1u << 8;    // own taskbar entry (top-level, never owned)
}  // namespace ds

struct DialogTemplate {
  int id = 0;
  std::u16string_view caption;
  int cx = 0;  // client area, dialog units
  int cy = 0;
  unsigned style = 0;
  std::span<const ControlTemplate> controls;
};

// Rounds like the platform's MulDiv: halves away from zero.
constexpr int MulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

constexpr int DialogUnitsToPixelsX(int units) { return MulDiv(units, 6, 4); }
constexpr int DialogUnitsToPixelsY(int units) { return MulDiv(units, 13, 8); }

static_assert(DialogUnitsToPixelsX(673) == 1010 && DialogUnitsToPixelsY(301) == 489);

}  // namespace ui
