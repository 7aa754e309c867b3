/*
 * Puts an export entry into the File menu that opens the export dialog. initialize creates the
 * dialog and the entry, uninitialize cancels a running export, and release deletes the module
 * itself, so the module has to be created with new and not touched afterwards.
 */
#include "export/file_export_module.h"

#include <QMainWindow>

#include "export/file_export_dlg.h"
#include "tlcore/solver/actors_manager.h"
#include "tlsdk/menu.h"
#include "tlsdk/ui_manager.h"

FileExportModule::FileExportModule()
    : FileExportModule(ExportObjects::processWide(), tlcore::solver::ActorsManager::GetInstance()) {
}

FileExportModule::FileExportModule(const ExportObjects& objects,
                                   tlcore::solver::ActorsManager* actors)
    : objects_(objects), actors_(actors) {}

FileExportModule::~FileExportModule() {
  if (delegateAdded_) {
    if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->removeDelegate(this);
  }
  delete dialog_;
}

bool FileExportModule::initialize(tlsdk::TLApplication* app) {
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui == nullptr) return false;
  tlsdk::Menu* menu = ui->findMenu("File");
  dialog_ = new FileExportDlg(ui->mainWindow(), objects_, actors_);
  // The result is kept so that the destructor withdraws the module only when addDelegate reported
  // success.
  delegateAdded_ = app->addDelegate(this);
  item_ = new tlsdk::MenuItem;
  item_->setText(tr("E&xport..."));
  item_->setTriggerCallback([this] { dialog_->ShowForCurrentFile(); });
  if (menu != nullptr) {
    menu->addItem(item_);
  } else {
    // Without a File menu the module still starts; item_ goes back to null because
    // onLanguageChanged tests it.
    delete item_;
    item_ = nullptr;
  }
  return true;
}

void FileExportModule::uninitialize() {
  if (dialog_ != nullptr) dialog_->ReleaseExport();
}

void FileExportModule::release() { delete this; }

void FileExportModule::onLanguageChanged() {
  if (item_ != nullptr) item_->setText(tr("E&xport..."));
}
