// The application frame as the module-host framework's host: each operation goes to the
// application object's service that does it (main window, GUI manager, recent-file recorder,
// language manager, shortcut manager, backend). Owned by the application object; GUI thread only.
#pragma once

#include "tlsdk/application_host.h"

class TellurApplication;

class FrameHost : public tlsdk::IApplicationHost {
 public:
  explicit FrameHost(TellurApplication& app) : app_(app) {}

  QMainWindow* mainWindow() override;
  tlsdk::ICaptureForm* captureForm() override;
  HostBackend* backend() override;
  void connectEvents(QObject* context, const tlsdk::ApplicationEvents& events) override;

  void calibrate(tlcore::DeviceActor* actor) override;
  QString openFile(const QString& path) override;
  QString workDirectory() override;
  void openWorkDirectory(const QString& folder, const QString& fileName) override;
  QString currentLanguage() override;
  QString currentLanguageCode() override;

  void addToolBar(QToolBar* toolBar) override;
  void setFullScreen(bool on) override;
  bool isFullScreen() override;
  QShortcut* addShortcut(QWidget* widget, std::function<QString()> description,
                         const QKeySequence& key) override;

  int messageBox(const QString& text, int type, QWidget* parent) override;
  void showStatusMessage(const QString& text, int level, bool animate, bool autoClear) override;
  void beginProgress() override;
  void endProgress() override;
  void setProgressValue(int percent) override;
  int execModal(QDialog& dialog) override;
  int messageBoxWithDontShow(const QString& key, const QString& text, int type,
                             QWidget* parent) override;
  void showLoading(QWidget* parent, int x, int y, bool disableParent) override;
  void hideLoading() override;
  void showSearchingHint(const QString& text, QWidget* parent, bool disableParent,
                         int style) override;
  void hideSearchingHint() override;
  bool isSearchingHintShown() override;
  int gyroType() override;

 private:
  TellurApplication& app_;
};
