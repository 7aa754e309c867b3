// The play controller's module: puts the play controller panel into the main window as the dock
// panel "PlayController" (title "Contact Editing", bottom area), and keeps the title in the current
// language. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include "review/vt_play_controller_panel.h"
#include "tlsdk/module.h"

namespace tlsdk {
class DockPanel;
}

class PlayControllerModule : public QObject, public tlsdk::IModule {
  Q_OBJECT

 public:
  // Over the process-wide core solver and play controller.
  PlayControllerModule();
  // Over these, which must outlive the module.
  PlayControllerModule(tlcore::solver::CoreSolver* core,
                       tlcore::solver::PlayController* controller);
  ~PlayControllerModule() override;

  // Docks the panel; false when the dock panel cannot take it.
  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  // Deletes the panel and the dock panel, then the module.
  void release() override;

  tlsdk::DockPanel* dockPanel() const { return dockPanel_; }
  VTPlayControllerPanel* panel() const { return panel_; }

 public slots:
  void onTranslate();

 private:
  void dropPanel();

  tlcore::solver::CoreSolver* core_;
  tlcore::solver::PlayController* controller_;
  tlsdk::DockPanel* dockPanel_ = nullptr;  // owned
  // Owned; guarded, since the dock widget that holds it belongs to the main window.
  QPointer<VTPlayControllerPanel> panel_;
};
