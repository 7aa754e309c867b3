/*
 * Builds the browser widget inside a dock panel, hands the panel to the application's UI manager,
 * and frees both through drop, which release and the destructor share.
 */
#include "review/dir_module.h"

#include "review/file_manager_launcher.h"
#include "review/work_dir_widget.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

DirModule::DirModule() : DirModule(tlcore::solver::PlayController::GetInstance(), nullptr) {}

DirModule::DirModule(tlcore::solver::PlayController* controller,
                     std::function<std::unique_ptr<FileManagerLauncher>()> makeLauncher)
    : controller_(controller), makeLauncher_(std::move(makeLauncher)) {}

DirModule::~DirModule() { drop(); }

bool DirModule::initialize(tlsdk::TLApplication* app) {
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui == nullptr) return false;
  dockPanel_ = new tlsdk::DockPanel("WorkDirectoryPanel");
  widget_ =
      new WorkDirWidget(nullptr, controller_,
                        makeLauncher_ ? makeLauncher_() : std::unique_ptr<FileManagerLauncher>());
  // On failure both objects stay in their members, so a later drop still frees them.
  if (!dockPanel_->setWidget(widget_)) return false;
  dockPanel_->setTitle(tr("Working Directory"));
  ui->addDockPanel(dockPanel_, Qt::BottomDockWidgetArea);
  connect(widget_, &WorkDirWidget::sig_onTranslate, this, &DirModule::onTranslate);
  return true;
}

void DirModule::uninitialize() {}

void DirModule::release() {
  drop();
  delete this;
}

void DirModule::drop() {
  // The widget goes before the panel that holds it. Both pointers are cleared because release runs
  // this and the destructor then runs it again, when deleting null does nothing.
  delete widget_;
  widget_ = nullptr;
  delete dockPanel_;
  dockPanel_ = nullptr;
}

void DirModule::onTranslate() {
  if (dockPanel_ != nullptr) dockPanel_->setTitle(tr("Working Directory"));
}
