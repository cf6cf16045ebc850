#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TabBar.h"

namespace ui {
class ReportGrid;
}

namespace ui::detail {

// One control of a window: its template row and its widget, with the ordinary control calls.
// UI thread only; Window routes calls from other threads here.
class Control {
 public:
  Control(const ControlTemplate& row, QWidget* widget);
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int Id() const { return id_; }
  ControlKind Kind() const { return kind_; }
  unsigned Style() const { return style_; }
  QWidget* Widget() const { return widget_; }

  bool IsPushButton() const;
  bool WantsReturn() const;  // a multi-line edit that keeps Enter as a line break

  QString Text() const;
  void SetText(const QString& text);
  bool IsChecked() const;
  void SetChecked(bool checked);
  void Click();
  void SetPicture(const QString& resourcePath, QSize size);
  void SetLinkTarget(const QString& url);
  void SetProgressRange(int lower, int upper);
  void SetProgressPos(int position);
  int ProgressPos() const;

  void AttachGrid(std::unique_ptr<ReportGrid> grid);
  ReportGrid* Grid() const { return grid_.get(); }
  void AttachTabs(std::unique_ptr<TabBar> tabs);
  TabBar* Tabs() const { return tabs_.get(); }

 private:
  int id_;
  ControlKind kind_;
  unsigned style_;
  QPointer<QWidget> widget_;
  std::unique_ptr<ReportGrid> grid_;
  std::unique_ptr<TabBar> tabs_;
};

}  // namespace ui::detail
