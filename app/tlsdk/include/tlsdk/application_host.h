// What the framework and the modules ask of the application that hosts them: its main window and
// capture form, its road into the solver and device layers, its events, its operations (opening
// recordings, calibration, the work directory, the language), the main window's own handling of
// tool bars and full screen, the shortcut manager and the GUI manager. The application object
// implements it and gives it to the facade it creates (TLApplication::host), so that the framework
// depends on no class of the application. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class HostBackend;
class QDialog;
class QKeySequence;
class QMainWindow;
class QObject;
class QShortcut;
class QToolBar;
class QWidget;

namespace tlcore {
class DeviceActor;
}

namespace tlsdk {

class ICaptureForm;

// The application's own events; an empty function is not called.
struct ApplicationEvents {
  // The main window entered full screen (true) or left it.
  std::function<void(bool entered)> fullScreen;
  std::function<void()> languageChanged;
  // The recent work directories changed.
  std::function<void()> workDirectoriesChanged;
};

class IApplicationHost {
 public:
  virtual ~IApplicationHost() = default;

  // Null until the main window exists, and the capture form while the window has none.
  virtual QMainWindow* mainWindow() = 0;
  virtual ICaptureForm* captureForm() = 0;
  // Never null.
  virtual HostBackend* backend() = 0;
  // Calls each function as its event happens, from now until context is deleted.
  virtual void connectEvents(QObject* context, const ApplicationEvents& events) = 0;

  // Calibrates the actor, every detected actor when null; refused with a message while a
  // recording runs.
  virtual void calibrate(tlcore::DeviceActor* actor) = 0;
  // Opens a recording after the application's checks (an empty path asks with a file dialog);
  // the path opened, empty when none was (the application shows why).
  virtual QString openFile(const QString& path) = 0;
  // The current work directory, absolute; empty without one.
  virtual QString workDirectory() = 0;
  // Makes the folder the current work directory, with the file selected in it.
  virtual void openWorkDirectory(const QString& folder, const QString& fileName) = 0;
  // The current language's entry in the language table.
  virtual QString currentLanguage() = 0;
  // The current language's code ("en_us", "zh_cn"); empty when the host knows none.
  virtual QString currentLanguageCode() { return QString(); }

  // The tool bar tops the capture form; its toggle goes into the Window menu.
  virtual void addToolBar(QToolBar* toolBar) = 0;
  virtual void setFullScreen(bool on) = 0;
  virtual bool isFullScreen() = 0;
  // A window shortcut of the shortcut manager, with the user's own key for this default key when
  // one is stored; null without a shortcut manager.
  virtual QShortcut* addShortcut(QWidget* widget, std::function<QString()> description,
                                 const QKeySequence& key) = 0;

  // The GUI manager: a modal message box (type 0 information, 1 question, 2 warning, 3 error;
  // the pressed standard button), a status message (level 0 message, 1 warning, 2 error) and the
  // status bar's progress. Without a GUI manager nothing is shown and a box answers 0.
  virtual int messageBox(const QString& text, int type, QWidget* parent) = 0;
  virtual void showStatusMessage(const QString& text, int level, bool animate, bool autoClear) = 0;
  virtual void beginProgress() = 0;
  virtual void endProgress() = 0;
  virtual void setProgressValue(int percent) = 0;
  // Runs a dialog modally through the GUI manager's runner (which a test may drive) and returns
  // its result; by default QDialog::exec.
  virtual int execModal(QDialog& dialog);

  // The GUI manager's box with "Don't show this again." remembered under the key; once ticked it
  // answers Yes (question) or Ok without showing. By default the plain box.
  virtual int messageBoxWithDontShow(const QString& key, const QString& text, int type,
                                     QWidget* parent);
  // The loading animation over the parent (centred when x or y is negative), the parent disabled
  // with disableParent; one at a time. Nothing without a GUI manager.
  virtual void showLoading(QWidget* /*parent*/, int /*x*/, int /*y*/, bool /*disableParent*/) {}
  virtual void hideLoading() {}
  // The counted searching hint (style 1 the searching wheel, 2 the steady-posture picture): each
  // show counts one request, each hide one off; the last hide closes it. A null parent is the
  // main window.
  virtual void showSearchingHint(const QString& /*text*/, QWidget* /*parent*/,
                                 bool /*disableParent*/, int /*style*/) {}
  virtual void hideSearchingHint() {}
  virtual bool isSearchingHintShown() { return false; }
  // The stored "Settings/Advanced/gyroType", 2 when absent.
  virtual int gyroType() { return 2; }
  // The capture form's shutter mode: 0 off (at start), 1 on. Only the capture form uses it.
  virtual int shutterFlag() { return shutterFlag_; }
  virtual void setShutterFlag(int flag) { shutterFlag_ = flag; }

 private:
  int shutterFlag_ = 0;
};

}  // namespace tlsdk
