// The data visualiser's module: the dock panel "DataVlPanel" (title "Data Visualizer") with the
// panel, tabbed onto the model alignment panel "RoleAlignmentPanel" when there is one, else docked
// on the right. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include "review/vt_data_vl_panel.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"

namespace tlsdk {
class DockPanel;
}

namespace tlcore {
namespace solver {
class ActorsManager;
class OutputPipe;
class OutputSettings;
class PlayController;
}  // namespace solver
}  // namespace tlcore

class VTDVmodule : public QObject, public tlsdk::IModule, public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  // Over the process-wide actors manager, play controller, output pipe and output settings.
  VTDVmodule();
  // Over these, which outlive the module.
  VTDVmodule(tlcore::solver::ActorsManager* actors, tlcore::solver::PlayController* controller,
             tlcore::solver::OutputPipe* pipe, tlcore::solver::OutputSettings* settings);
  ~VTDVmodule() override;

  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  void release() override;
  void onLanguageChanged() override;

  tlsdk::DockPanel* dockPanel() const { return dockPanel_; }
  VTDataVlPanel* panel() const { return panel_; }

 private:
  void dropPanel();

  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::PlayController* controller_;
  tlcore::solver::OutputPipe* pipe_;
  tlcore::solver::OutputSettings* settings_;
  tlsdk::TLApplication* app_ = nullptr;
  tlsdk::DockPanel* dockPanel_ = nullptr;  // owned
  QPointer<VTDataVlPanel> panel_;          // owned
};
