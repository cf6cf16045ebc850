/*
 * Turns generic control calls into calls on whichever Qt widget the control holds, choosing by the
 * widget's runtime type rather than by the template's kind. The kind and style from the template
 * row answer only the questions about push buttons and the Enter key. The widget is held through a
 * QPointer, so once it is destroyed the casts yield null: setters do nothing and getters return an
 * empty or zero value. An attached grid or tab bar is owned here and is torn down in a fixed order
 * with the widget.
 */
#include "platform/ui/qt/Control.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>

#include "platform/ui/grid/ReportGrid.h"
#include "platform/ui/qt/ButtonWidget.h"
#include "platform/ui/qt/LinkWidget.h"

namespace ui::detail {

namespace {

// Multi-line edits hold "\n" line ends; the windows read and write "\r\n" as the platform's
// multi-line edit does.
QString ToEditLines(QString text) {
  // A lone "\n" passes unchanged, so "a\nb" set on a multi-line edit reads back as "a\r\nb".
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString FromEditLines(QString text) { return text.replace(QChar('\n'), QStringLiteral("\r\n")); }

}  // namespace

Control::Control(const ControlTemplate& row, QWidget* widget)
    : id_(row.id), kind_(row.kind), style_(row.style), widget_(widget) {}

Control::~Control() {
  // The grid goes before its widget; whatever it left behind goes with it.
  QPointer<QWidget> widget = widget_;
  // The tab bar's notifications point at its wrapper, which goes first.
  if (tabs_ && widget) QObject::disconnect(widget, nullptr, nullptr, nullptr);
  tabs_.reset();
  if (grid_) {
    // Destroying the grid may take the widget along; the local QPointer is then null and the
    // delete below does nothing. Without a grid the widget is not deleted here.
    grid_.reset();
    delete widget.data();
  }
}

bool Control::IsPushButton() const {
  return kind_ == ControlKind::PushButton || kind_ == ControlKind::DefPushButton ||
         kind_ == ControlKind::PictureButton;
}

bool Control::WantsReturn() const {
  return kind_ == ControlKind::Edit && (style_ & cs::MultiLine) && (style_ & cs::WantReturn);
}

QString Control::Text() const {
  if (auto* line = qobject_cast<QLineEdit*>(widget_)) return line->text();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_))
    return FromEditLines(edit->toPlainText());
  if (auto* button = qobject_cast<QAbstractButton*>(widget_)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget_)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(widget_)) return label->text();
  return widget_ ? widget_->windowTitle() : QString();
}

void Control::SetText(const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
    line->setText(text);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
    edit->setPlainText(ToEditLines(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
    label->setText(text);
  } else if (widget_) {
    widget_->setWindowTitle(text);
  }
}

bool Control::IsChecked() const {
  auto* button = qobject_cast<QAbstractButton*>(widget_);
  return button != nullptr && button->isChecked();
}

void Control::SetChecked(bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(widget_);
  if (button == nullptr) return;
  // Qt ignores setChecked on a button that is not checkable, so the first call makes it so, even
  // when `checked` is false.
  if (!button->isCheckable()) button->setCheckable(true);
  button->setChecked(checked);
}

void Control::Click() {
  if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
    button->click();  // nothing for a disabled button
  } else if (auto* link = dynamic_cast<LinkWidget*>(widget_.data()); link && link->isEnabled()) {
    link->Open();
  }
}

void Control::SetPicture(const QString& resourcePath, QSize size) {
  // Must be tested before QAbstractButton, which ButtonWidget also is: the general branch would
  // skip its sharp picture and its text-under-icon style.
  if (auto* button = dynamic_cast<ButtonWidget*>(widget_.data())) {
    button->SetPicture(resourcePath, size);
  } else if (auto* other = qobject_cast<QAbstractButton*>(widget_)) {
    other->setIcon(QIcon(resourcePath));
    other->setIconSize(size);
  }
}

void Control::SetLinkTarget(const QString& url) {
  if (auto* link = dynamic_cast<LinkWidget*>(widget_.data())) link->SetTarget(url);
}

void Control::SetProgressRange(int lower, int upper) {
  if (auto* bar = qobject_cast<QProgressBar*>(widget_)) bar->setRange(lower, upper);
}

void Control::SetProgressPos(int position) {
  // Out-of-range positions are held at the nearest end, not ignored.
  if (auto* bar = qobject_cast<QProgressBar*>(widget_)) {
    // The limits are those in force now, so set the range first: with 0 to 100, position 500 is
    // stored as 100 and stays there when the range later grows to 1000.
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  }
}

int Control::ProgressPos() const {
  auto* bar = qobject_cast<QProgressBar*>(widget_);
  return bar ? bar->value() : 0;
}

// Taking a grid also makes the destructor delete the widget.
void Control::AttachGrid(std::unique_ptr<ReportGrid> grid) { grid_ = std::move(grid); }

void Control::AttachTabs(std::unique_ptr<TabBar> tabs) { tabs_ = std::move(tabs); }

}  // namespace ui::detail
