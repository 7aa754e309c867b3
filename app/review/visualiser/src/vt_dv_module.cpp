/*
 * Creates the data visualiser panel, docks it in the application and connects it to the actor and
 * playback callbacks. The module owns the panel and its dock, and initialize fills what dropPanel
 * takes down. The destructor, uninitialize and release all go through dropPanel, which nulls its
 * pointers so that running it again does nothing.
 */
#include "review/vt_dv_module.h"

#include "review/vt_data_vl_panel.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/ui_manager.h"

namespace ts = tlcore::solver;

VTDVmodule::VTDVmodule()
    : VTDVmodule(ts::ActorsManager::GetInstance(), ts::PlayController::GetInstance(),
                 ts::OutputPipe::GetInstance(), ts::OutputSettings::GetInstance()) {}

VTDVmodule::VTDVmodule(ts::ActorsManager* actors, ts::PlayController* controller,
                       ts::OutputPipe* pipe, ts::OutputSettings* settings)
    : actors_(actors), controller_(controller), pipe_(pipe), settings_(settings) {}

VTDVmodule::~VTDVmodule() { dropPanel(); }

bool VTDVmodule::initialize(tlsdk::TLApplication* app) {
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  // Fails before anything is created, so there is nothing to undo.
  if (ui == nullptr) return false;
  app_ = app;
  dockPanel_ = new tlsdk::DockPanel("DataVlPanel");
  panel_ = new VTDataVlPanel(actors_, pipe_, settings_);
  // A failure here leaves both objects allocated and their pointers set; dropPanel frees them
  // later.
  if (!dockPanel_->setWidget(panel_)) return false;
  dockPanel_->setTitle(tr("Data Visualizer"));
  dockPanel_->addDelegate(panel_);
  if (controller_ != nullptr) controller_->AddDelegate(panel_);
  if (actors_ != nullptr) actors_->AddDelegate(panel_);
  // Runs after the panel is registered as a delegate, so callbacks may reach it while its child
  // widgets are still null.
  panel_->setupWidgets();
  // Shares a tab group with the alignment panel if that exists, otherwise takes the right dock
  // area.
  if (tlsdk::DockPanel* alignment = ui->dockPanel("RoleAlignmentPanel")) {
    alignment->tabify(dockPanel_);
  } else {
    ui->addDockPanel(dockPanel_, Qt::RightDockWidgetArea);
  }
  app->addDelegate(this);
  return true;
}

void VTDVmodule::uninitialize() { dropPanel(); }

void VTDVmodule::release() {
  dropPanel();
  // The module must have been created with new and must not be used after this call.
  delete this;
}

void VTDVmodule::dropPanel() {
  // Registrations end before the panel is deleted, so no delegate list is left holding a dangling
  // pointer.
  if (panel_ != nullptr) {
    if (controller_ != nullptr) controller_->RemoveDelegate(panel_);
    if (actors_ != nullptr) actors_->RemoveDelegate(panel_);
    if (dockPanel_ != nullptr) dockPanel_->removeDelegate(panel_);
  }
  if (app_ != nullptr) {
    app_->removeDelegate(this);
    app_ = nullptr;
  }
  // The panel goes before its dock, because a Qt parent deletes the children it still has, and
  // panel_ would then be deleted twice.
  delete panel_;
  panel_ = nullptr;
  delete dockPanel_;
  dockPanel_ = nullptr;
}

void VTDVmodule::onLanguageChanged() {
  if (dockPanel_ != nullptr) dockPanel_->setTitle(tr("Data Visualizer"));
  if (panel_ != nullptr) panel_->retranslate();
}
