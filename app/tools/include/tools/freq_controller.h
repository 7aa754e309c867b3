// Runs the radio-channel wizard once: makes the dialog and a radio-channel manager for the first
// serial Kinode Pro hub, wires the dialog's requests to the manager and its results back to the
// dialog's pages, and runs the dialog modally through the module kit's UI manager. A failure of
// the manager's work closes the dialog and shows the failure in an error box.
//
//   FreqController controller;
//   controller.Exec();   // -1 when no hub was found, else the dialog's result
//
// Threads: the GUI thread only.
#pragma once

#include <QObject>

#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipments_manager_ext.h"

class FreqController : public QObject {
  Q_OBJECT

 public:
  // The device layer's equipment manager and the solver layer's holder of its equipments; the
  // process-wide ones when null.
  explicit FreqController(QObject* parent = nullptr,
                          tlcore::comm::EquipmentsManager* manager = nullptr,
                          tlcore::EquipmentsManagerExt* managerExt = nullptr);

  // "No device found" (a warning) and -1 without a serial Kinode Pro hub; the dialog is not shown
  // then.
  int Exec();

 private:
  tlcore::comm::EquipmentsManager* manager_;
  tlcore::EquipmentsManagerExt* managerExt_;
};
