// One capture run: waits for the first suit or hub on the given ports, connects it, lets the
// device bridge give it its actors, runs the library's exports while it streams, then stops the
// exports and the device and releases everything. Progress goes to standard output, failures to
// standard error.
//
// Threads: the GUI thread alone (the device layer's results and the timers arrive there); the
// frames themselves go from the equipment's I/O thread through the bridge into the library.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "capture_options.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"

namespace capture {

enum ExitCode { kSuccess = 0, kBadUsage = 2, kNoDevice = 3, kStreamLost = 4 };

class CaptureSession : public QObject,
                       public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                       public tlcore::EquipmentExt::IDelegate {
  Q_OBJECT

 public:
  explicit CaptureSession(const CaptureOptions& options);
  ~CaptureSession() override;

  // Starts the library and the device layer; the exit code arrives through `finished`.
  bool Start();

  void OnNewEquipment(tlcore::EquipmentExt* equipment) override;
  void OnEquipmentLost(tlcore::EquipmentExt* equipment) override;
  void OnRequireResult(const tlcore::comm::RequireResult* result,
                       tlcore::EquipmentExt* equipment) override;

 signals:
  void finished(int exitCode);

 private:
  enum class Stage { kWaiting, kVersion, kConnecting, kStarting, kStreaming, kStopping, kDone };

  void Connect(tlcore::EquipmentExt* equipment);
  void StartStreaming();
  void Tick();
  // Stops the exports and, when it is still there, the device; then reports `code`.
  void Finish(int code, const QString& why);
  void StopDevice();
  void Release();

  CaptureOptions options_;
  std::unique_ptr<tlcore::comm::EquipmentsManager> manager_;
  tlcore::EquipmentExt* equipment_ = nullptr;  // the device captured; owned by the bridge
  Stage stage_ = Stage::kWaiting;
  int exitCode_ = kSuccess;
  QTimer answerTimer_;  // --timeout: until the stream starts
  QTimer endTimer_;     // --seconds of streaming
  QTimer tickTimer_;    // one progress line a second
  QTimer stopTimer_;    // the bound on the device's stop answer
  QElapsedTimer streaming_;
  QElapsedTimer sinceLastPush_;
  std::uint64_t lastPushes_ = 0;
  std::uint64_t pushesAtLastTick_ = 0;
  std::uint64_t pushesAtStart_ = 0;  // when the exports started
  QStringList files_;
  std::vector<int> bvhAvatars_;
  int textAvatar_ = -1;
  bool rawStarted_ = false;
};

}  // namespace capture
