/*
 * Runs the whole calibration inside one call: Exec looks for the device, joins the dialog's
 * signals to the calibrator's slots and back, and blocks until the dialog closes. The lambdas
 * share the cancelled flag, which separates an abort the user caused from one that must be
 * reported. The result is -1 when no device is found, otherwise the dialog's own result code.
 */
#include "tools/compass_calibration_controller.h"

#include <QMessageBox>

#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "tools/compass_calibration_dlg.h"
#include "tools/compass_calibrator.h"

namespace {

constexpr int kInformationBox = 0;
constexpr int kQuestionBox = 1;
constexpr int kWarningBox = 2;
constexpr int kErrorBox = 3;

tlsdk::TLUIManager* uiManager() {
  tlsdk::TLApplication* application = tlsdk::TLApplication::instance();
  return application ? application->uiManager() : nullptr;
}

// Without a UI manager no box appears and the answer is 0. That differs from QMessageBox::Yes, so
// the retry question then counts as declined.
int showMessage(const QString& text, int type) {
  tlsdk::TLUIManager* ui = uiManager();
  return ui ? ui->showMessageBox(text, type, nullptr) : 0;
}

}  // namespace

CompassCalibrationController::CompassCalibrationController(QObject* parent,
                                                           tlcore::comm::EquipmentsManager* manager,
                                                           tlcore::EquipmentsManagerExt* managerExt)
    : QObject(parent), manager_(manager), managerExt_(managerExt) {}

int CompassCalibrationController::Exec() {
  // Destroyed in reverse: the calibrator first, so that a session it still runs aborts while the
  // cancelled flag swallows the abort.
  CompassCalibrationDlg dialog;
  CompassCalibrator calibrator(nullptr, manager_, managerExt_);
  bool cancelled = false;

  calibrator.SleepActiveSuit();
  if (!calibrator.FindEquipment()) {
    showMessage(tr("No device found"), kWarningBox);
    return -1;
  }
  calibrator.WatchEquipments();

  connect(&dialog, &CompassCalibrationDlg::SigConnect, &calibrator,
          &CompassCalibrator::ConnectDevice);
  connect(&dialog, &CompassCalibrationDlg::SigBeginCalibrate, &calibrator,
          &CompassCalibrator::BeginCalibrate);
  connect(&dialog, &CompassCalibrationDlg::SigCancelCalibrate, &calibrator,
          [&cancelled, &calibrator] {
            // Raised before the abort, so that the SigAbort handler already finds it set. The
            // handler lowers it again, and a later device failure is shown as usual.
            cancelled = true;
            calibrator.AbortSessions(tr("User cancel"));
          });
  connect(&dialog, &CompassCalibrationDlg::SigVideoPlayDone, &calibrator,
          &CompassCalibrator::FinishCollection);
  connect(&calibrator, &CompassCalibrator::SigDeviceConnected, &dialog,
          &CompassCalibrationDlg::SetConnected, Qt::DirectConnection);
  connect(&calibrator, &EquipmentOperator::SigAbort, &dialog,
          [&cancelled, &dialog](const QString& text) {
            // Exactly the abort that Back or closing caused.
            if (cancelled) {
              cancelled = false;
              return;
            }
            // Closing a shown dialog rejects it, so the Rejected branch after the modal loop runs
            // for a device failure too.
            dialog.close();
            showMessage(text, kErrorBox);
          });
  connect(&calibrator, &CompassCalibrator::SigCalibrateDone, &dialog, [&dialog, &calibrator] {
    if (calibrator.FailedSensors().isEmpty()) {
      dialog.accept();
      showMessage(tr("Compass calibration done."), kInformationBox);
      return;
    }
    if (showMessage(tr("Some sensors calbrate failed, do you want to retry?"), kQuestionBox) ==
        QMessageBox::Yes) {
      // The order matters: ShowCalibrationPage stops playback, so SetBeginCalibrate must follow it
      // or the retry would run without its video, and the video's end is what finishes the
      // collection.
      dialog.ShowCalibrationPage();
      dialog.SetBeginCalibrate();
      dialog.activateWindow();
      calibrator.Retry();
    } else {
      // Declining accepts the dialog as well, so an Accepted result does not mean that
      // FailedSensors() is empty.
      dialog.accept();
    }
  });
  // Called with both objects fully connected, before the modal loop blocks.
  if (onReady_) onReady_(dialog, calibrator);

  tlsdk::TLUIManager* ui = uiManager();
  const int result = ui ? ui->execModal(dialog) : dialog.exec();
  if (result == QDialog::Rejected) {
    cancelled = true;
    calibrator.AbortSessions(tr("user closed"));
  }
  // A pass whose every sensor was refused ends while its collector still waits for the stop: the
  // calibrator aborts it as it goes, which is no failure to show.
  cancelled = true;
  return result;
}
