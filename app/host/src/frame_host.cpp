/*
 * Forwards the module host's requests to the services of the application object. The services are
 * fetched from app_ at the time of the call and not kept, so one that is created or goes away
 * later is seen correctly. Where a service is null, the call does nothing or gives an empty
 * result: a null pointer, an empty string, false or 0.
 */
#include "frame_host.h"

#include <QDialog>
#include <QKeySequence>

#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_shortcut_manager.h"

QMainWindow* FrameHost::mainWindow() { return app_.mainWindow(); }

tlsdk::ICaptureForm* FrameHost::captureForm() {
  return app_.mainWindow() ? app_.mainWindow()->captureForm() : nullptr;
}

HostBackend* FrameHost::backend() { return app_.backend(); }

// Connects the callbacks a module supplied; an empty callback or a service that does not exist yet
// is passed over, and is not connected later. The context object bounds the connections: when it
// is destroyed, Qt drops them, so a callback cannot outlive it.
void FrameHost::connectEvents(QObject* context, const tlsdk::ApplicationEvents& events) {
  if (MainWindow* window = app_.mainWindow(); window && events.fullScreen) {
    QObject::connect(window, &MainWindow::OnFullScreen, context, events.fullScreen);
  }
  if (VTRecentRecorder* recorder = app_.recentRecorder();
      recorder && events.workDirectoriesChanged) {
    QObject::connect(recorder, &VTRecentRecorder::UpdateRecentWorkDirectoryMenu, context,
                     events.workDirectoriesChanged);
  }
  if (LanguageManager* languages = app_.languageManager(); languages && events.languageChanged) {
    QObject::connect(languages, &LanguageManager::LanguageChanged, context, events.languageChanged);
  }
}

// A null actor is a request of its own: it calibrates all actors.
void FrameHost::calibrate(tlcore::DeviceActor* actor) {
  if (actor) {
    app_.calibrateActor(actor);
  } else {
    app_.calibrateAllActors();
  }
}

QString FrameHost::openFile(const QString& path) { return app_.OpenFile(path); }

// An empty string means there is no recorder; otherwise the path is absolute.
QString FrameHost::workDirectory() {
  VTRecentRecorder* recorder = app_.recentRecorder();
  return recorder ? recorder->workDirectory().absolutePath() : QString();
}

void FrameHost::openWorkDirectory(const QString& folder, const QString& fileName) {
  if (VTRecentRecorder* recorder = app_.recentRecorder()) {
    recorder->openWorkDirectory(folder, fileName);
  }
}

QString FrameHost::currentLanguage() {
  LanguageManager* languages = app_.languageManager();
  return languages ? languages->currentLanguage() : QString();
}

QString FrameHost::currentLanguageCode() {
  LanguageManager* languages = app_.languageManager();
  return languages ? languages->currentLanguageCode() : QString();
}

void FrameHost::addToolBar(QToolBar* toolBar) {
  if (MainWindow* window = app_.mainWindow()) window->addToolBar(toolBar);
}

void FrameHost::setFullScreen(bool on) {
  if (MainWindow* window = app_.mainWindow()) window->setFullScreen(on);
}

// Asks the window's own state, and counts as not full screen while there is no main window.
bool FrameHost::isFullScreen() { return app_.mainWindow() && app_.mainWindow()->isFullScreen(); }

// The description is a function rather than a text, so it can be evaluated again in another
// language. The result is null without a shortcut manager, which callers have to expect.
QShortcut* FrameHost::addShortcut(QWidget* widget, std::function<QString()> description,
                                  const QKeySequence& key) {
  VTShortCutManager* shortcuts = app_.shortcutManager();
  return shortcuts ? shortcuts->addShortcut(widget, std::move(description), key) : nullptr;
}

// Without a GUI manager nothing is shown and the answer is 0, which equals QMessageBox::NoButton
// and so matches neither Yes nor No.
int FrameHost::messageBox(const QString& text, int type, QWidget* parent) {
  VTGuiManager* gui = app_.guiManager();
  return gui ? gui->messageBox(text, type, QString(), parent) : 0;
}

void FrameHost::showStatusMessage(const QString& text, int level, bool animate, bool autoClear) {
  if (VTGuiManager* gui = app_.guiManager())
    gui->showStatusMessage(text, level, animate, autoClear);
}

void FrameHost::beginProgress() {
  if (VTGuiManager* gui = app_.guiManager()) gui->beginProgress();
}

void FrameHost::endProgress() {
  if (VTGuiManager* gui = app_.guiManager()) gui->endProgress();
}

void FrameHost::setProgressValue(int percent) {
  if (VTGuiManager* gui = app_.guiManager()) gui->setProgressValue(percent);
}

// Unlike the other calls to the GUI manager this one has a fallback: the dialog still runs by its
// own exec(), so the caller gets a real result.
int FrameHost::execModal(QDialog& dialog) {
  VTGuiManager* gui = app_.guiManager();
  return gui ? gui->execModal(dialog) : dialog.exec();
}

// The key is handed on with the text; as in messageBox, 0 means that no question was asked.
int FrameHost::messageBoxWithDontShow(const QString& key, const QString& text, int type,
                                      QWidget* parent) {
  VTGuiManager* gui = app_.guiManager();
  return gui ? gui->messageBoxWithDontShow(key, text, type, QString(), parent) : 0;
}

void FrameHost::showLoading(QWidget* parent, int x, int y, bool disableParent) {
  if (VTGuiManager* gui = app_.guiManager()) gui->showLoading(parent, x, y, disableParent);
}

void FrameHost::hideLoading() {
  if (VTGuiManager* gui = app_.guiManager()) gui->hideLoading();
}

void FrameHost::showSearchingHint(const QString& text, QWidget* parent, bool disableParent,
                                  int style) {
  if (VTGuiManager* gui = app_.guiManager())
    gui->showSearchingHint(text, parent, disableParent, style);
}

void FrameHost::hideSearchingHint() {
  if (VTGuiManager* gui = app_.guiManager()) gui->hideSearchingHint();
}

bool FrameHost::isSearchingHintShown() {
  VTGuiManager* gui = app_.guiManager();
  return gui && gui->isSearchingHintShown();
}

int FrameHost::gyroType() { return app_.gyroType(); }
