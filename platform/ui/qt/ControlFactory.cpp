/*
 * Turns one template row into a live Qt widget wrapped in a Control. Create branches on the row's
 * kind: tab bars and grids come back with a helper object attached, while the remaining kinds are
 * plain widgets from CreateWidget that Create wraps itself. Geometry, id, enabled and hidden state
 * are then set in one place, so the builders deal only with what is special to their kind. Connect
 * comes last and hooks up only button-like widgets. No state is kept between calls.
 */
#include "platform/ui/qt/ControlFactory.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>

#include "platform/ui/grid/ReportGrid.h"
#include "platform/ui/qt/ButtonWidget.h"
#include "platform/ui/qt/LinkWidget.h"
#include "platform/ui/qt/Text.h"

namespace ui::detail {

namespace {

const char* const kControlIdProperty = "korvanaControlId";

QRect PixelRect(const ControlTemplate& row) {
  return QRect(DialogUnitsToPixelsX(row.x), DialogUnitsToPixelsY(row.y),
               DialogUnitsToPixelsX(row.cx), DialogUnitsToPixelsY(row.cy));
}

// StaticEdge wins when a row sets both bits. With neither bit the frame keeps the look its class
// gave it.
void ApplyFrame(QFrame* frame, unsigned style) {
  if (style & cs::StaticEdge) {
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  } else if (style & cs::Border) {
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  }
}

}  // namespace

std::unique_ptr<Control> ControlFactory::Create(const ControlTemplate& row, QWidget* parent,
                                                const CommandSink& command) {
  std::unique_ptr<Control> control;
  if (row.kind == ControlKind::TabBar) {
    control = CreateTabBar(row, parent);
  } else if (row.kind == ControlKind::ReportGrid) {
    control = CreateGrid(row, parent);
  } else {
    control = std::make_unique<Control>(row, CreateWidget(row, parent));
  }
  QWidget* widget = control->Widget();
  widget->setGeometry(PixelRect(row));
  widget->setProperty(kControlIdProperty, row.id);
  widget->setEnabled(!(row.style & cs::Disabled));
  // A child hidden explicitly stays hidden when its parent is shown; one left alone appears
  // together with the parent.
  if (row.style & cs::Hidden) widget->hide();
  Connect(*control, command);
  return control;
}

QWidget* ControlFactory::CreateWidget(const ControlTemplate& row, QWidget* parent) {
  switch (row.kind) {
    case ControlKind::Static:
      return CreateStatic(row, parent);
    case ControlKind::GroupBox:
      return CreateGroupBox(row, parent);
    case ControlKind::Edit:
      return CreateEdit(row, parent);
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(ToQString(row.text), parent);
      box->setFocusPolicy(Qt::StrongFocus);
      return box;
    }
    case ControlKind::Link: {
      auto* link = new LinkWidget(parent);
      link->setText(ToQString(row.text));
      return link;
    }
    case ControlKind::ProgressBar:
      return CreateProgressBar(parent);
    // DefPushButton and PictureButton arrive here, as does any kind without a case of its own.
    // TabBar and ReportGrid never do, since Create handles them first.
    default:
      return CreateButton(row, parent);
  }
}

QWidget* ControlFactory::CreateStatic(const ControlTemplate& row, QWidget* parent) {
  // Service text lands in statics: never let it be read as rich text.
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(ToQString(row.text));
  ApplyFrame(label, row.style);
  return label;
}

QWidget* ControlFactory::CreateGroupBox(const ControlTemplate& row, QWidget* parent) {
  // A group box only frames its neighbours; it must never take their clicks.
  auto* group = new QGroupBox(ToQString(row.text), parent);
  // The attribute covers children too, so a control that needs the mouse must be a sibling of the
  // group, not its child.
  group->setAttribute(Qt::WA_TransparentForMouseEvents);
  group->setFocusPolicy(Qt::NoFocus);
  return group;
}

QWidget* ControlFactory::CreateEdit(const ControlTemplate& row, QWidget* parent) {
  return (row.style & cs::MultiLine) ? CreateMultiLineEdit(row, parent)
                                     : CreateLineEdit(row, parent);
}

QWidget* ControlFactory::CreateLineEdit(const ControlTemplate& row, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // The star admits an empty field: "" and "007" pass, "-5" does not. No range or length is
  // enforced. As a child of the edit, the validator is deleted with it.
  if (row.style & cs::DigitsOnly) {
    // A validator also refuses pasted and dropped text that holds anything but digits.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  if (row.style & cs::Password) edit->setEchoMode(QLineEdit::Password);
  edit->setReadOnly(row.style & cs::ReadOnly);
  edit->setText(ToQString(row.text));
  return edit;
}

QWidget* ControlFactory::CreateMultiLineEdit(const ControlTemplate& row, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  // Either style turns wrapping off, but only HScroll brings a scroll bar: with AutoHScroll alone
  // a long line runs past the edge and no bar appears.
  bool noWrap = row.style & (cs::AutoHScroll | cs::HScroll);
  edit->setLineWrapMode(noWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  edit->setVerticalScrollBarPolicy((row.style & cs::VScroll) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy((row.style & cs::HScroll) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
  edit->setTabChangesFocus(true);
  if (row.style & cs::ReadOnly) {
    edit->setReadOnly(true);
    // setReadOnly sets interaction flags of its own, so these must come after it. They let the
    // text be selected, and so copied, from the keyboard as well as with the mouse.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  edit->setPlainText(ToQString(row.text));
  return edit;
}

QWidget* ControlFactory::CreateButton(const ControlTemplate& row, QWidget* parent) {
  if (row.kind == ControlKind::DefPushButton) {
    auto* button = new QPushButton(ToQString(row.text), parent);
    // Auto-default would tie the default role to keyboard focus; with it off, only the explicit
    // setDefault counts. Returning from this branch also means Checkable has no effect on this
    // kind.
    button->setAutoDefault(false);
    button->setDefault(true);
    return button;
  }
  auto* button = new ButtonWidget(parent);
  button->setText(ToQString(row.text));
  if (row.style & cs::Checkable) button->setCheckable(true);
  if (row.kind == ControlKind::PictureButton) {
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setProperty("korvanaKind", "picture");
  }
  return button;
}

QWidget* ControlFactory::CreateProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

std::unique_ptr<Control> ControlFactory::CreateTabBar(const ControlTemplate& row, QWidget* parent) {
  auto* bar = new QTabBar(parent);
  bar->setExpanding(false);
  bar->setDrawBase(true);
  bar->setFocusPolicy(Qt::StrongFocus);
  auto control = std::make_unique<Control>(row, bar);
  control->AttachTabs(std::make_unique<TabBar>(*bar));
  return control;
}

std::unique_ptr<Control> ControlFactory::CreateGrid(const ControlTemplate& row, QWidget* parent) {
  auto grid = std::make_unique<ReportGrid>(parent);
  // Taken before the grid is moved into the Control below, after which the local pointer is empty.
  QWidget* widget = grid->Widget();
  if (auto* frame = qobject_cast<QFrame*>(widget)) ApplyFrame(frame, row.style);
  auto control = std::make_unique<Control>(row, widget);
  control->AttachGrid(std::move(grid));
  return control;
}

void ControlFactory::Connect(const Control& control, const CommandSink& command) {
  auto* button = qobject_cast<QAbstractButton*>(control.Widget());
  if (button == nullptr) return;
  int id = control.Id();
  // The lambda copies the sink and the id, so it does not need the Control to stay alive; whatever
  // the sink itself refers to must outlive the button. With the button as context, the connection
  // ends when the button is destroyed.
  QObject::connect(button, &QAbstractButton::clicked, button, [command, id] { command(id); });
}

}  // namespace ui::detail
