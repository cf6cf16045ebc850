#pragma once

#include <functional>
#include <memory>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/qt/Control.h"

class QWidget;

namespace ui::detail {

// Builds the widget of one template row inside a window's widget, at the row's geometry in
// pixels, and wires its clicks to the window's commands.
class ControlFactory {
 public:
  using CommandSink = std::function<void(int id)>;

  static std::unique_ptr<Control> Create(const ControlTemplate& row, QWidget* parent,
                                         const CommandSink& command);

 private:
  static QWidget* CreateWidget(const ControlTemplate& row, QWidget* parent);
  static std::unique_ptr<Control> CreateTabBar(const ControlTemplate& row, QWidget* parent);
  static std::unique_ptr<Control> CreateGrid(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateStatic(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateGroupBox(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateEdit(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateLineEdit(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateMultiLineEdit(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateButton(const ControlTemplate& row, QWidget* parent);
  static QWidget* CreateProgressBar(QWidget* parent);
  static void Connect(const Control& control, const CommandSink& command);
};

}  // namespace ui::detail
