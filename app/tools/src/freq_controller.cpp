/*
 * Runs the frequency dialog for one hub from start to close. Exec ties the dialog's requests to a
 * FreqManager and the manager's results back to the dialog, then blocks in the modal loop. An
 * abort closes the dialog and shows its text. Dialog and manager are locals of Exec, so no state
 * outlives a run.
 */
#include "tools/freq_controller.h"

#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "tools/freq_manager.h"
#include "tools/freq_switch_dlg.h"

namespace {

constexpr int kWarningBox = 2;
constexpr int kErrorBox = 3;

tlsdk::TLUIManager* uiManager() {
  tlsdk::TLApplication* application = tlsdk::TLApplication::instance();
  return application ? application->uiManager() : nullptr;
}

void showMessage(const QString& text, int type) {
  if (tlsdk::TLUIManager* ui = uiManager()) ui->showMessageBox(text, type, nullptr);
}

}  // namespace

FreqController::FreqController(QObject* parent, tlcore::comm::EquipmentsManager* manager,
                               tlcore::EquipmentsManagerExt* managerExt)
    : QObject(parent), manager_(manager), managerExt_(managerExt) {}

int FreqController::Exec() {
  // Destroyed in reverse: the manager first, so that a session it still runs is aborted while the
  // dialog is no longer visible and its abort shows nothing.
  FreqSwitchDlg dialog;
  FreqManager manager(nullptr, manager_, managerExt_);
  // Checked before anything is connected or shown; -1 tells the caller that the dialog never
  // opened.
  if (!manager.FindEquipment()) {
    showMessage(tr("No device found"), kWarningBox);
    return -1;
  }
  // Comes after FindEquipment, because it refuses to watch without an equipment.
  manager.WatchEquipments();

  connect(&dialog, &FreqSwitchDlg::SigConnect, &manager, &FreqManager::ConnectDevice);
  connect(&dialog, &FreqSwitchDlg::SigSwitchChannel, &manager,
          [&dialog, &manager](int channelIndex) {
            // A switch cut short would leave hub and sensors on different channels.
            dialog.SetClosable(false);
            manager.SwitchFreqChannel(channelIndex);
          });
  connect(&dialog, &FreqSwitchDlg::SigShutdown, &manager, &FreqManager::ShutdownDevice);
  connect(&manager, &FreqManager::SigDidConnected, &dialog, &FreqSwitchDlg::ShowConnected);
  // The manager emits this after its own retries, so the dialog stays locked through all of them
  // and not just the first attempt.
  connect(&manager, &FreqManager::SigDidFreqSwitched, &dialog,
          [&dialog](const QVector<int>& joints, int channelIndex) {
            dialog.ShowSwitched(joints, channelIndex);
            dialog.SetClosable(true);
          });
  connect(&manager, &EquipmentOperator::SigAbort, &dialog, [&dialog](const QString& text) {
    if (!dialog.isVisible()) return;
    // An abort in the middle of a switch finds the dialog locked, so it has to be made closable
    // before close is called.
    dialog.SetClosable(true);
    dialog.close();
    showMessage(text, kErrorBox);
  });

  dialog.ShowStartPage();
  tlsdk::TLUIManager* ui = uiManager();
  // Without a UI manager the dialog runs its own modal loop.
  return ui ? ui->execModal(dialog) : dialog.exec();
}
