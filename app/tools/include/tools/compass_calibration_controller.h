// Runs the compass calibration once: puts a suit the capture workflow streams from to sleep,
// makes the dialog and a calibrator for the first serial Kinode Pro hub, wires them together,
// runs the dialog modally through the module kit's UI manager and tells the outcome in message
// boxes: "Compass calibration done.", the retry question for sensors whose fit was refused, or
// the failure that closed the dialog. Back and closing the dialog cancel silently.
//
//   CompassCalibrationController controller;
//   controller.Exec();   // -1 when no hub was found, else the dialog's result
//
// Threads: the GUI thread only.
#pragma once

#include <QObject>
#include <functional>

#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipments_manager_ext.h"

class CompassCalibrationDlg;
class CompassCalibrator;

class CompassCalibrationController : public QObject {
  Q_OBJECT

 public:
  // The device layer's equipment manager and the solver layer's holder of its equipments; the
  // process-wide ones when null.
  explicit CompassCalibrationController(QObject* parent = nullptr,
                                        tlcore::comm::EquipmentsManager* manager = nullptr,
                                        tlcore::EquipmentsManagerExt* managerExt = nullptr);

  // "No device found" (a warning) and -1 without a serial Kinode Pro hub; the dialog is not shown
  // then.
  int Exec();

  // Called with the dialog and the calibrator once both are wired, before the dialog runs (tests
  // look inside through it).
  void SetOnReady(std::function<void(CompassCalibrationDlg&, CompassCalibrator&)> onReady) {
    onReady_ = std::move(onReady);
  }

 private:
  tlcore::comm::EquipmentsManager* manager_;
  tlcore::EquipmentsManagerExt* managerExt_;
  std::function<void(CompassCalibrationDlg&, CompassCalibrator&)> onReady_;
};
