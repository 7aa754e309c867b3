// The application frame over the solver and device layers: the library with its singletons, the
// play controller that opens recordings, the stored solver settings and the join-map files beside
// the program, and the equipments manager with the device bridge over it, which gives connected
// equipment its device actors. GUI thread only, like every operation of the application object
// that calls it.
#pragma once

#include <QPointer>
#include <QString>

class QSettings;

#include <memory>
#include <vector>

#include "tlsdk/host_backend.h"

namespace tlcore {
namespace comm {
class EquipmentsManager;
}
namespace solver {
class Actor;
class ActorsManager;
}  // namespace solver
}  // namespace tlcore

class DeviceStartup;
class VTStatusIndicator;
class StartupCalibration;

class SolverBackend : public HostBackend {
 public:
  // The join-map files are looked for in programFolder; a null folder is the program's own. The
  // devices are those of `equipments`; null is the process-wide manager over the machine's ports
  // and the extra ports of the settings.
  explicit SolverBackend(const QString& programFolder = QString(),
                         tlcore::comm::EquipmentsManager* equipments = nullptr);
  ~SolverBackend() override;

  bool createSolver() override;
  // One per backend; the backend deletes it should it go first.
  void createStatusIndicator(QObject* parent) override;
  void initializePlayback() override;
  // Starts the equipments manager on the serial ports with the Drivara family (mode 0x12) and
  // the local address of the settings, then the device bridge over it.
  bool startDevices() override;
  void setNetAddressListener(NetAddressListener listener) override {
    netAddressListener_ = std::move(listener);
  }
  // Also reconnects the hub-family device actors (through the capture form).
  void applySolverSettings() override;
  int runningMode() const override;

  bool isRecordingOpen(const QString& path) const override;
  bool openRecording(const QString& path) override;

  void closeRecording() override;
  // The device bridge first, while the equipment still exists, then the equipments manager.
  void stopDevices() override;
  void releaseSolver() override;

  bool hasDeviceActor() const override;
  QStringList actorsWithoutCombination() const override;
  std::list<tlsdk::ParameterActor> parameterActors() const override;
  bool startRecording(const QString& rawFilePath) override;
  bool stopRecording() override;
  QString libraryVersion() const override;
  void sendPowerCommand(tlcore::DeviceActor* actor, int mode) override;
  void reconnectDevice(tlcore::DeviceActor* actor, std::uint32_t gyroType) override;
  bool zeroOutActor(tlcore::DeviceActor* actor) override;

  // The equipments manager's local address and its address rules; they run whether or not the
  // devices have started.
  LocalNetAddress netAddress() const override;
  int setNetAddress(const QString& address, std::uint16_t port) override;
  bool isLocalAddress(const QString& address) const override;
  void setFeetContactOptimizationLevel(int level) override;
  void enableGameModeForFingers(bool enable) override;
  // Through the capture form, which shows the user what happens.
  void reconnectHubActors() override;
  void setDataOutputFrequencyRatio(int ratio) override;
  void setBvhDataFormat(bool withDisplacement, int rotationOrder) override;
  void setBvhDataWithReference(bool withReference) override;
  void setCalculatedQuaternionDataType(int type) override;
  void setCalculatedAccelerationDataType(int type) override;
  void setCalculatedGyroDataType(int type) override;

 private:
  class RecentFiles;

  // The manager given at construction, else the process-wide one.
  tlcore::comm::EquipmentsManager* equipments() const;

  QString programFolder_;
  tlcore::comm::EquipmentsManager* equipments_;
  std::unique_ptr<RecentFiles> recentFiles_;
  std::unique_ptr<DeviceStartup> devices_;
  QPointer<VTStatusIndicator> statusIndicator_;
  NetAddressListener netAddressListener_;
  std::unique_ptr<StartupCalibration> calibration_;  // while TELLUR_KINODE_CALIBRATE_FIRST asks
  std::string exportPath_;  // the raw file the library writes while a recording runs
  QString recordPath_;      // where that file goes when the recording ends
};

// Whether the solver constrains the fingers (game mode): the stored choice
// ("Settings/Advanced/fingerConstrain", true when absent, read as a plain value) in expert mode,
// always on otherwise.
bool fingerConstraintFor(const QSettings& settings, bool expertMode);

// The actors that reconnect when the solver settings are applied: the device actors of the hub
// family, in the actors manager's order. Those of the other families and a recording's actors
// stay as they are.
std::vector<tlcore::solver::Actor*> actorsToReconnect(tlcore::solver::ActorsManager& actors);

// The actor as the device-parameter store knows it: its source, avatar index and sensor
// combination mode; a device actor also its family and hub serial number, a recording's actor the
// path of the recording open.
tlsdk::ParameterActor parameterActorOf(tlcore::solver::Actor& actor);
