/*
 * Builds the dock panel that carries the playback controls and ties it to the host application.
 * initialize() creates dock and panel, registers the panel as a delegate of application and dock,
 * and follows its translation signal to renew the title. release() or the destructor undoes this
 * through dropPanel().
 */
#include "review/play_controller_module.h"

#include "review/vt_play_controller_panel.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace ts = tlcore::solver;

PlayControllerModule::PlayControllerModule()
    : PlayControllerModule(ts::CoreSolver::GetInstance(), ts::PlayController::GetInstance()) {}

PlayControllerModule::PlayControllerModule(ts::CoreSolver* core, ts::PlayController* controller)
    : core_(core), controller_(controller) {}

PlayControllerModule::~PlayControllerModule() { dropPanel(); }

bool PlayControllerModule::initialize(tlsdk::TLApplication* app) {
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui == nullptr) return false;
  dockPanel_ = new tlsdk::DockPanel("PlayController");
  panel_ = new VTPlayControllerPanel(nullptr, core_, controller_);
  if (!dockPanel_->setWidget(panel_)) return false;
  app->addDelegate(panel_);
  dockPanel_->addDelegate(panel_);
  dockPanel_->setTitle(tr("Contact Editing"));
  ui->addDockPanel(dockPanel_, Qt::BottomDockWidgetArea);
  connect(panel_, &VTPlayControllerPanel::sig_onTranslate, this,
          &PlayControllerModule::onTranslate);
  return true;
}

void PlayControllerModule::uninitialize() {}

void PlayControllerModule::release() {
  dropPanel();
  delete this;
}

// Withdraws the panel from both delegate lists before deleting it, so neither is left with a
// dangling pointer. The members are reset to null because release() runs this and then the
// destructor runs it again.
void PlayControllerModule::dropPanel() {
  if (panel_ != nullptr) {
    if (dockPanel_ != nullptr) dockPanel_->removeDelegate(panel_);
    if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->removeDelegate(panel_);
  }
  delete panel_;
  panel_ = nullptr;
  delete dockPanel_;
  dockPanel_ = nullptr;
}

void PlayControllerModule::onTranslate() {
  if (dockPanel_ != nullptr) dockPanel_->setTitle(tr("Contact Editing"));
}
