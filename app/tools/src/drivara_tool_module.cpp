/*
 * Adds two entries to the application's tools menu and runs a modal controller when one is
 * triggered. initialize looks for an existing menu and creates one if there is none; qMenu_ is set
 * only in the second case and so tells uninitialize whether the menu is the module's to remove.
 */
#include "tools/drivara_tool_module.h"

#include <QMenu>
#include <QObject>
#include <functional>

#include "tlsdk/menu.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "tools/compass_calibration_controller.h"
#include "tools/freq_controller.h"

namespace {

// The key for finding, inserting and removing the menu, which must be the same in all three. The
// visible title is translated separately.
const char* const kToolsMenu = "Tools";

tlsdk::MenuItem* addEntry(tlsdk::Menu* menu, const QString& text, std::function<void()> callback) {
  auto* item = new tlsdk::MenuItem;
  item->setEnabled(true);
  item->setText(text);
  item->setVisible(true);
  menu->addItem(item);
  item->setTriggerCallback(std::move(callback));
  return item;
}

}  // namespace

bool DrivaraToolModule::initialize(tlsdk::TLApplication* app) {
  app_ = app;
  // Without an application or UI manager the module still reports success and simply has no menu;
  // uninitialize then has nothing to undo.
  tlsdk::TLUIManager* ui = app ? app->uiManager() : nullptr;
  if (!ui) return true;
  menu_ = ui->findMenu(QString::fromLatin1(kToolsMenu));
  if (!menu_) {
    menu_ = new tlsdk::Menu;
    qMenu_ = new QMenu(QObject::tr("&Tools"));
    menu_->setQMenu(qMenu_);
    ui->insertMenu(QString::fromLatin1(kToolsMenu), menu_);
  }
  switchFrequency_ = addEntry(menu_, QObject::tr("Switch frequency"),
                              std::bind(&DrivaraToolModule::OnSwitchFrequency, this));
  compassCalibration_ = addEntry(menu_, QObject::tr("Compass calibration"),
                                 std::bind(&DrivaraToolModule::OnCompassCalibration, this));
  return true;
}

void DrivaraToolModule::uninitialize() {
  // A menu found in the window keeps the entries; they go with it.
  if (!qMenu_) return;
  // Taken out of the UI manager before the delete, so that the manager does not keep a pointer to
  // a deleted menu.
  if (tlsdk::TLUIManager* ui = app_ ? app_->uiManager() : nullptr)
    ui->removeMenu(QString::fromLatin1(kToolsMenu));
  delete menu_;
  qMenu_ = nullptr;
  menu_ = nullptr;
  switchFrequency_ = nullptr;
  compassCalibration_ = nullptr;
}

// Requires an object made with new, as createDrivaraToolModule does, and the pointer must not be
// used afterwards.
void DrivaraToolModule::release() { delete this; }

void DrivaraToolModule::OnSwitchFrequency() {
  // Lives on the stack for one run, so nothing carries over to the next trigger of the entry.
  FreqController controller;
  controller.Exec();
}

void DrivaraToolModule::OnCompassCalibration() {
  CompassCalibrationController controller;
  controller.Exec();
}

tlsdk::IModule* createDrivaraToolModule() { return new DrivaraToolModule(); }
