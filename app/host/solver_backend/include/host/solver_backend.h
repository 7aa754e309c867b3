// The application frame over the solver and device layers: the library with its singletons, the
// play controller that opens recordings, the stored solver settings, the join-map files beside
// the program, and the equipments manager (DeviceStartup). No actor is a device actor until the
// device bridge gives equipment its actors. GUI thread only, like every operation of the
// application object that calls it.
#pragma once

#include <QString>

#include <memory>

#include "host/host_backend.h"

namespace tlcore {
namespace comm {
class EquipmentsManager;
}
namespace solver {
class Actor;
}
}  // namespace tlcore

class DeviceStartup;

class SolverBackend : public HostBackend {
 public:
  // The join-map files are looked for in programFolder; a null folder is the program's own. The
  // devices are those of `equipments`; null is the process-wide manager over the machine's ports
  // and the extra ports of the settings.
  explicit SolverBackend(const QString& programFolder = QString(),
                         tlcore::comm::EquipmentsManager* equipments = nullptr);
  ~SolverBackend() override;

  bool createSolver() override;
  void initializePlayback() override;
  // The equipments manager with the host address of the settings ("Settings/General/
  // KinodeHostAddress", "Settings/General/KinodeHostPort", default 7009).
  bool startDevices() override;
  void applySolverSettings() override;

  bool isRecordingOpen(const QString& path) const override;
  bool openRecording(const QString& path) override;

  void closeRecording() override;
  void stopDevices() override;
  void releaseSolver() override;

  bool hasDeviceActor() const override;
  QStringList actorsWithoutCombination() const override;
  std::list<tlsdk::ParameterActor> parameterActors() const override;
  bool startRecording(const QString& rawFilePath) override;
  bool stopRecording() override;
  QString libraryVersion() const override;

 private:
  class RecentFiles;

  QString programFolder_;
  tlcore::comm::EquipmentsManager* equipments_;
  std::unique_ptr<RecentFiles> recentFiles_;
  std::unique_ptr<DeviceStartup> devices_;
  std::string exportPath_;  // the raw file the library writes while a recording runs
  QString recordPath_;      // where that file goes when the recording ends
};

// The actor as the device-parameter store knows it: its source, avatar index and sensor
// combination mode; a recording's actor also the path of the recording open. The device family
// and the hub's serial number come with the device bridge; until then they stay unknown.
tlsdk::ParameterActor parameterActorOf(tlcore::solver::Actor& actor);
