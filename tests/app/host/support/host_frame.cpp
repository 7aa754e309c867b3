/*
 * Starts the application around a fresh main window for one test and takes it down again. The
 * constructor hands over a backend and a module table, initialises the application and installs a
 * modal runner that logs dialogs and answers them from two queues. Frames share one application
 * instance and settings store, so each begins by clearing what an earlier one may have left.
 */
#include "host_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_shortcut_manager.h"
#include "tlbase/vt_settings.h"

namespace hosttest {

void RecordingBackend::initializePlayback() {
  calls.push_back("initializePlayback");
  MainWindow* window = TellurApplication::instance()->mainWindow();
  QMenu* file = window ? window->findChild<QMenu*>("File") : nullptr;
  // Stays false when there is no window or no File menu yet; only an &Exit entry already in place
  // sets it.
  menusFinishedAtPlayback = false;
  if (file) {
    for (QAction* action : file->actions()) {
      if (action->text() == "&Exit") menusFinishedAtPlayback = true;
    }
  }
}

void resetSettingsStore() {
  VTSettings store;
  store.clear();
  store.setValue("TELLUR_PRO_UILayout/EnableWelcomeShow", false);
  store.setValue("UILayout3/EnableWizardShow", false);
  store.sync();
}

WithoutCaptureForm::WithoutCaptureForm()
    : saved_(TellurApplication::instance()->captureWorkflow()) {
  // Only this copy loses its form factory; the destructor puts the saved workflow back whole.
  tlsdk::CaptureWorkflow formless = saved_;
  formless.createForm = nullptr;
  TellurApplication::instance()->setCaptureWorkflow(std::move(formless));
}

WithoutCaptureForm::~WithoutCaptureForm() {
  TellurApplication::instance()->setCaptureWorkflow(saved_);
}

HostFrame::HostFrame(bool start, tlsdk::ModuleTable modules)
    : HostFrame(start, std::move(modules), std::make_unique<RecordingBackend>()) {}

HostFrame::HostFrame(bool start, tlsdk::ModuleTable modules, std::unique_ptr<HostBackend> backend) {
  TellurApplication* application = TellurApplication::instance();
  resetSettingsStore();
  // Every shutdown writes the user's shortcuts; each frame starts from the default keys.
  QFile::remove(VTShortCutManager::shortcutsFilePath());
  QFile::remove(VTShortCutManager::acceleratorConfigFilePath());
  scratch_ =
      QDir::temp().filePath("host-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  QDir().mkpath(scratch_);

  backend_ = dynamic_cast<RecordingBackend*>(backend.get());
  application->setBackend(std::move(backend));
  application->setModuleTable(std::move(modules));
  EXPECT_TRUE(application->Initialize()) << "the single-instance check or the solver refused";
  window_ = new MainWindow();
  application->SetMainWindow(window_);
  // Drivers serve only dialogs that are not message boxes, and go first. Without a driver such a
  // dialog takes the next queued answer too, and is accepted only when both queues are empty.
  application->guiManager()->setModalRunner([this](QDialog& dialog) {
    ShownBox shown{dialog.windowTitle(), QString(), {}};
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box) {
      shown.text = box->text();
      for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
    }
    boxes_.push_back(shown);
    if (!box && !drivers_.empty()) {
      // Leaves the queue before it runs, so a dialog opened from inside the driver gets the next
      // one.
      const auto driver = std::move(drivers_.front());
      drivers_.pop_front();
      return driver(dialog);
    }
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    if (box && !box->buttons().isEmpty())
      return static_cast<int>(box->standardButton(box->buttons().first()));
    return static_cast<int>(QDialog::Accepted);
  });
  window_->show();
  if (start) application->Start();
  QApplication::processEvents();
}

HostFrame::~HostFrame() {
  TellurApplication* application = TellurApplication::instance();
  application->Shutdown();
  delete window_;
  application->Release();
  // The runner captures this frame, so it must go before the frame does, but after Shutdown and
  // Release, whose dialogs it still answers.
  application->guiManager()->setModalRunner(nullptr);
  application->setBackend(nullptr);
  application->setModuleTable(tlsdk::standardModuleTable());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QDir(scratch_).removeRecursively();
}

TellurApplication* HostFrame::app() const { return TellurApplication::instance(); }

QStringList HostFrame::boxTexts() const {
  QStringList texts;
  for (const ShownBox& box : boxes_) texts << box.text;
  return texts;
}

QDir HostFrame::scratch() const { return QDir(scratch_); }

void onceTheLoopRuns(std::function<void()> action) {
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // Processing events outside exec leaves the loop level at 0, so the zero-time timer just fires
    // again until a real loop runs.
    if (QThread::currentThread()->loopLevel() == 0) return;
    // Stopped first: the action may run a nested loop, in which the timer would fire it again.
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start(0);
}

bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

QString makeFile(const QDir& folder, const QString& name, const QByteArray& content) {
  const QString path = folder.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(content);
  // The local file object closes on return, so the content is written out by the time the caller
  // has the path.
  return path;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace hosttest
