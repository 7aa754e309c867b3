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
#include "written_files.h"

namespace capture {

enum ExitCode { kSuccess = 0, kBadUsage = 2, kNoDevice = 3, kStreamLost = 4, kWriteFailed = 5 };

class CaptureSession : public QObject,
                       public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                       public tlcore::EquipmentExt::IDelegate {
  Q_OBJECT

 public:
  explicit CaptureSession(const CaptureOptions& options);
  ~CaptureSession() override;

  // Starts the library and the device layer: 0, and the exit code arrives through `finished`;
  // else the exit code of what failed.
  int Start();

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
  // Stops the exports and, when it is still there, the device; then reports `code`, or "could
  // not write" when a file failed.
  void Finish(int code, const QString& why);
  // Stops every export still running; each that failed is named with the library's reason, its
  // unfinished part removed and what it wrote before kept when it can be read.
  void StopExports();
  // An export that could not start (`what` in the output folder): named with the reason.
  void OpenFailed(const QString& what);
  void WriteFailed(const QString& file, const QString& reason, const QString& outcome);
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
  // One file an export writes into, with the avatar it follows (-1 for the raw recording).
  struct Output {
    FileKind kind;
    QString path;
    int avatar;
    bool running;
  };
  std::vector<Output> outputs_;  // in the order their exports started
  QString folder_;               // where the files go
  bool writeFailed_ = false;
};

}  // namespace capture
