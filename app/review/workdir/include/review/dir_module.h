// The working-directory browser's module: the dock panel "WorkDirectoryPanel" (title "Working
// Directory", bottom dock area) holding the browser. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "review/work_dir_widget.h"
#include "tlsdk/module.h"

class FileManagerLauncher;

namespace tlcore {
namespace solver {
class PlayController;
}
}  // namespace tlcore

namespace tlsdk {
class DockPanel;
}

class DirModule : public QObject, public tlsdk::IModule {
  Q_OBJECT

 public:
  // Over the process-wide play controller and the desktop's file manager.
  DirModule();
  // Over these; the controller outlives the module, a null launcher means the desktop's.
  DirModule(tlcore::solver::PlayController* controller,
            std::function<std::unique_ptr<FileManagerLauncher>()> makeLauncher);
  ~DirModule() override;

  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  // Deletes the widget, then the panel, then the module.
  void release() override;

  tlsdk::DockPanel* dockPanel() const { return dockPanel_; }
  WorkDirWidget* widget() const { return widget_; }

 public slots:
  void onTranslate();

 private:
  void drop();

  tlcore::solver::PlayController* controller_;
  std::function<std::unique_ptr<FileManagerLauncher>()> makeLauncher_;
  tlsdk::DockPanel* dockPanel_ = nullptr;  // owned
  QPointer<WorkDirWidget> widget_;         // owned
};
