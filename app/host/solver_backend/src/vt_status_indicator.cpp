/*
 * Shows the state of file loading and recalculation in the status bar, the progress bar and the
 * window title. OnRawFileOpened starts the bar, OnFileLoadingProgress moves it and lets the window
 * repaint, and OnRawFilePreCalculated ends it and releases the events held back meanwhile. The GUI
 * manager and the window are looked up at each event, and output is skipped when they do not
 * exist.
 */
#include "host/vt_status_indicator.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "host/busy_events.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"

namespace ts = tlcore::solver;

namespace {

VTGuiManager* guiManager() {
  TellurApplication* app = TellurApplication::instance();
  return app ? app->guiManager() : nullptr;
}

void setWindowTitle(const QString& title) {
  TellurApplication* app = TellurApplication::instance();
  if (MainWindow* window = app ? app->mainWindow() : nullptr) window->setWindowTitle(title);
}

// What was held back while the file loaded goes on now.
void releaseHeldEvents() {
  if (TellurApplication* app = TellurApplication::instance()) app->busyEvents().release();
}

}  // namespace

VTStatusIndicator::VTStatusIndicator(QObject* parent) : QObject(parent) {
  ts::PlayController::GetInstance()->AddDelegate(this);
  ts::ActorSolver::GetInstance()->AddSolvingFactorsListener(this);
}

VTStatusIndicator::~VTStatusIndicator() {
  ts::PlayController::GetInstance()->RemoveDelegate(this);
  ts::ActorSolver::GetInstance()->RemoveSolvingFactorsListener(this);
}

void VTStatusIndicator::OnFileOpenFailed(const std::string&, int, ts::PlayController*) {
  // Comes before the GUI manager is looked up, so the held events go on even when no message can
  // be shown.
  releaseHeldEvents();
  if (VTGuiManager* gui = guiManager()) gui->messageBox(tr("Can not open this file."), 2);
}

void VTStatusIndicator::OnRawFileOpened(const std::string&, int, ts::PlayController*) {
  VTGuiManager* gui = guiManager();
  if (!gui) return;
  gui->showStatusMessage(tr("Loading..."), 0, false, false);
  // Without this reset a second file's ratios would lie below the first one's last value, and the
  // bar would not move.
  lastRatio_ = 0.0f;
  gui->beginProgress();
}

void VTStatusIndicator::OnFileLoadingProgress(float ratio) {
  // After 0.50, a ratio of 0.505 is dropped, while 0.75 sets the bar to 75. A falling ratio is
  // dropped as well.
  if (ratio - lastRatio_ < 0.01f) return;
  VTGuiManager* gui = guiManager();
  if (!gui) return;
  gui->setProgressValue(static_cast<int>(ratio * 100));
  lastRatio_ = ratio;
  // The opening runs on the GUI thread: let the window repaint, and nothing else in.
  TellurApplication::instance()->busyEvents().processEvents();
}

void VTStatusIndicator::OnRawFilePreCalculated(const std::string&, int, ts::PlayController*) {
  releaseHeldEvents();
  VTGuiManager* gui = guiManager();
  if (!gui) return;
  gui->endProgress();
  gui->showStatusMessage(tr("Done"), 0, true, true);
}

void VTStatusIndicator::OnFileOpened(const std::string& path, int, ts::PlayController*) {
  const QString name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
  // A path that ends in take1.raw gives the title "take1.raw - " followed by the application name.
  setWindowTitle(name + " - " + QCoreApplication::applicationName());
}

void VTStatusIndicator::OnFileClosed(int, ts::PlayController*) {
  setWindowTitle(QCoreApplication::applicationName());
}

void VTStatusIndicator::OnFramesRecalculating(int start, int end, ts::Actor*) {
  if (VTGuiManager* gui = guiManager()) {
    gui->showStatusMessage(tr("Calculating from %1 to %2 ...").arg(start).arg(end), 0, false,
                           false);
  }
}

void VTStatusIndicator::OnFramesRecalculated(int, int, ts::Actor*) {
  if (VTGuiManager* gui = guiManager()) {
    gui->showStatusMessage(tr("Calculation finished"), 0, true, true);
  }
}
