// The module kit over a stand-in for the application, as the sensor-map windows meet it: a facade
// with no modules whose host runs every modal dialog through the test's drivers, in order (a
// dialog without a driver is rejected at once), and reports the language code the test sets. The
// module kit's data folders live in a folder of the test's own.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include "tlsdk/application_host.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/tl_application.h"

namespace sensormaptest {

class StandInHost : public tlsdk::IApplicationHost {
 public:
  QMainWindow* mainWindow() override { return nullptr; }
  tlsdk::ICaptureForm* captureForm() override { return nullptr; }
  HostBackend* backend() override { return &backend_; }
  void connectEvents(QObject*, const tlsdk::ApplicationEvents&) override {}
  void calibrate(tlcore::DeviceActor*) override {}
  QString openFile(const QString&) override { return QString(); }
  QString workDirectory() override { return QString(); }
  void openWorkDirectory(const QString&, const QString&) override {}
  QString currentLanguage() override { return QString(); }
  QString currentLanguageCode() override { return languageCode; }
  void addToolBar(QToolBar*) override {}
  void setFullScreen(bool) override {}
  bool isFullScreen() override { return false; }
  QShortcut* addShortcut(QWidget*, std::function<QString()>, const QKeySequence&) override {
    return nullptr;
  }
  int messageBox(const QString&, int, QWidget*) override { return 0; }
  void showStatusMessage(const QString&, int, bool, bool) override {}
  void beginProgress() override {}
  void endProgress() override {}
  void setProgressValue(int) override {}
  int execModal(QDialog& dialog) override {
    ++modalRuns;
    if (drivers.empty()) return QDialog::Rejected;
    const auto driver = std::move(drivers.front());
    drivers.pop_front();
    return driver(dialog);
  }

  QString languageCode = QStringLiteral("en_us");
  std::deque<std::function<int(QDialog&)>> drivers;
  int modalRuns = 0;

 private:
  HostBackend backend_;
};

class StandInFrame {
 public:
  StandInFrame() {
    qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
    facade_.initialize();
  }

  // Plays the user in the next modal dialog.
  void drive(std::function<int(QDialog&)> driver) { host.drivers.push_back(std::move(driver)); }

  StandInHost host;

 private:
  QTemporaryDir home_;
  tlsdk::TLApplication facade_{tlsdk::ModuleTable(), &host};
};

}  // namespace sensormaptest
