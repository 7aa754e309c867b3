// The export module in the application frame over the real library, with a recording of two
// simulated suits opened through the play controller; modal boxes are answered by the frame and
// noted.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "export/config_widget_mgr.h"
#include "export/export_formats.h"
#include "export/file_export_dlg.h"
#include "export/file_export_module.h"
#include "host/main_window.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "recordings/export_recording_rig.h"
#include "tlsdk/menu.h"
#include "tlsdk/module_table.h"

namespace exporttest {

// Builds the export module over the rig's solver objects inside a host frame, and lets a test
// drive the export dialog through its menu entry, widgets and button. The constructor fills the
// object table first, then puts a factory of its own in the export slot of the standard module
// table. The module pointer stays null until that factory has run, and the dialog, its fields and
// its table are all reached through it. Boxes raised on the way are read back from the frame.
class ExportFrame : public ::testing::Test {
 protected:
  ExportFrame() {
    objects.core = &rig.rig.layer.core;
    objects.controller = &rig.rig.layer.controller;
    objects.rawPlayer = &rig.rig.layer.player;
    objects.settings = &rig.rig.layer.settings;
    objects.actorSolver = &rig.rig.layer.actorSolver;
    objects.pipe = &rig.pipe;
    tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
    // The factory keeps the pointer it hands out, since the helpers below need the concrete module
    // type.
    modules[tlsdk::kFileExportModule].create = [this] {
      module = new FileExportModule(objects, &rig.rig.layer.actors);
      return module;
    };
    frame = std::make_unique<hosttest::HostFrame>(true, modules);
  }
  ~ExportFrame() override {
    // Playing is paused before the frame is torn down, and both happen while the rig still exists.
    rig.rig.layer.controller.Pause(true);
    frame.reset();
  }

  FileExportDlg* dialog() const { return module->dialog(); }
  template <typename Widget>
  Widget* find(const char* name) const {
    // A wrong object name or widget type gives null, and the helpers below use the result
    // unchecked.
    return dialog()->findChild<Widget*>(name);
  }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  QTableWidget* table() const { return find<QTableWidget>("ActorsTable"); }
  QComboBox* fileType() const { return find<QComboBox>("fileType"); }
  QString cell(int row, int column) const {
    QTableWidgetItem* item = table()->item(row, column);
    // A cell without an item reads the same as a cell with empty text.
    return item != nullptr ? item->text() : QString();
  }
  // Column 2 holds the file name; its item must already exist.
  void setCell(int row, const QString& text) { table()->item(row, 2)->setText(text); }
  void tick(int row, bool on) {
    // The tick is a check box placed in the cell as a widget, so the item's own check state says
    // nothing about it.
    qobject_cast<QCheckBox*>(table()->cellWidget(row, 0))->setChecked(on);
  }
  VTStatusBar* statusBar() const {
    return qobject_cast<VTStatusBar*>(frame->window()->statusBar());
  }
  // The menu entry, as the user picks it.
  void openDialog() {
    module->menuItem()->action()->trigger();
    QCoreApplication::processEvents();
  }
  void pressExport() {
    find<QPushButton>("Export")->click();
    QCoreApplication::processEvents();
  }
  QString lastBox() const {
    // Empty when no box has come up yet, otherwise the text of the latest one only.
    return frame->boxes().empty() ? QString() : frame->boxes().back().text;
  }
  QString folder() const { return QString::fromStdString(rig.rig.folder.WithSlash()); }
  int total() { return rig.rig.layer.controller.GetTotalFrames(); }

  // Declared first and so destroyed last, because the pointers in objects lead into it.
  ExportRecordingRig rig;
  ExportObjects objects;
  FileExportModule* module = nullptr;
  std::unique_ptr<hosttest::HostFrame> frame;
};

}  // namespace exporttest
