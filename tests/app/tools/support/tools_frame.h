// The module kit over a stand-in for the application, as the device tools meet it: a facade with
// no modules whose host shows its message boxes and runs its dialogs through the application's GUI
// manager, whose modal runner is the test's. The runner notes every message box (and answers with
// the test's next queued answer, else OK)
// and plays the user in each dialog with the test's drivers, in order (a dialog without a driver
// is rejected at once). The module kit's data folders live in a folder of the test's own.
#pragma once

#include <QMessageBox>
#include <QTemporaryDir>

#include <deque>
#include <functional>

#include "host/vt_gui_manager.h"
#include "standin_frame.h"

namespace toolstest {

struct ShownBox {
  QString text;
  QMessageBox::Icon icon;
};

class GuiManagerHost : public sensormaptest::StandInHost {
 public:
  GuiManagerHost() {
    gui.setModalRunner([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes.push_back({box->text(), box->icon()});
        if (onBox) onBox(boxes.back());
        if (answers.empty()) return static_cast<int>(QMessageBox::Ok);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
      }
      ++dialogRuns;
      if (dialogDrivers.empty()) return static_cast<int>(QDialog::Rejected);
      const auto driver = std::move(dialogDrivers.front());
      dialogDrivers.pop_front();
      return driver(dialog);
    });
  }
  int messageBox(const QString& text, int type, QWidget* parent) override {
    return gui.messageBox(text, type, QString(), parent);
  }
  int execModal(QDialog& dialog) override { return gui.execModal(dialog); }

  VTGuiManager gui;
  std::vector<ShownBox> boxes;
  std::deque<int> answers;                     // standard buttons, for the next boxes in order
  std::function<void(const ShownBox&)> onBox;  // runs as each box is shown
  std::deque<std::function<int(QDialog&)>> dialogDrivers;
  int dialogRuns = 0;
};

class ToolsFrame {
 public:
  ToolsFrame() {
    qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
    facade_.initialize();
  }
  // Plays the user in the next dialog.
  void drive(std::function<int(QDialog&)> driver) {
    host.dialogDrivers.push_back(std::move(driver));
  }

  GuiManagerHost host;

 private:
  QTemporaryDir home_;
  tlsdk::TLApplication facade_{tlsdk::ModuleTable(), &host};
};

}  // namespace toolstest
