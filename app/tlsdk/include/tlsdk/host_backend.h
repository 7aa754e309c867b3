// What the application frame, and the capture form through the framework's host, ask of the solver
// and device layers below them. The application object calls each of its operations at one fixed
// point of its start-up and shutdown (named with each). This base
// is the frame without those layers: no library is loaded, no device starts and no recording can
// be opened. The layers' own implementation is installed with TellurApplication::setBackend.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

#include <cstdint>
#include <functional>
#include <list>

#include "tlsdk/device_parameter_store.h"

namespace tlcore {
class DeviceActor;
}

class HostBackend {
 public:
  virtual ~HostBackend() = default;

  // Initialize: creates the solver singletons in their order (core solver with its set-up, actor
  // solver, actors manager, contact editor, output pipe, output settings). false ends the start.
  virtual bool createSolver() { return true; }
  // Initialize, once the framework facade exists: the listener of the solver layer that shows the
  // user the loading of recordings and the recalculation of frames (it lives as long as the
  // parent, the application object).
  virtual void createStatusIndicator(QObject* /*parent*/) {}
  // SetMainWindow, before the window finishes its menus: the play controller registers its raw
  // player and listens to the core solver.
  virtual void initializePlayback() {}
  // Start: the equipments manager in mode 0x12 (serial ports, Drivara family) with the host address
  // and port of the settings, and the bridge that gives equipment its actors. false ends the start.
  virtual bool startDevices() { return true; }
  // The equipments manager's net-address statuses (1 the address changed, 2 a new one is
  // configured, 3 none is available, 4 binding failed): during startDevices the status that
  // setting the host address gave (atStart true, 0 when the address was in use), then every
  // status the running manager reports (atStart false). Set before startDevices.
  using NetAddressListener = std::function<void(int status, bool atStart)>;
  virtual void setNetAddressListener(NetAddressListener /*listener*/) {}
  // Start and the reset of the settings: the solver data folder, the join-map files beside the
  // program, "Settings/Advanced" (the finger constraint in expert mode only) and
  // "Settings/OutputFormat"; then the hub-family device actors reconnect.
  virtual void applySolverSettings() {}

  // The core solver's running mode: 0 idle, 1 live devices, 2 raw playback, 3 other file use.
  virtual int runningMode() const { return 0; }

  // OpenFile: whether this raw recording is the one open now, and the hand-over to the play
  // controller; false when it refuses the file (it reports why itself).
  virtual bool isRecordingOpen(const QString& /*path*/) const { return false; }
  virtual bool openRecording(const QString& /*path*/) { return false; }

  // Shutdown, in this order: the open recording is closed before the modules are released; after
  // them the devices stop; then the play controller forgets its player and the actors, output
  // pipes, play controller and library are released.
  virtual void closeRecording() {}
  virtual void stopDevices() {}
  virtual void releaseSolver() {}

  // Whether any actor is bound to a live device (closing asks first; recording and calibration
  // need one).
  virtual bool hasDeviceActor() const { return false; }
  // The names of the device actors whose sensors form no combination the solver supports; a
  // recording cannot start while there is one.
  virtual QStringList actorsWithoutCombination() const { return QStringList(); }
  // Every actor as the device-parameter store knows it, in the actors' order (a recording's
  // parameter file lists them all).
  virtual std::list<tlsdk::ParameterActor> parameterActors() const { return {}; }

  // The capture form's recording: starts writing every actor's incoming device data (false when
  // nothing could start), and stops it, putting the file at the path given to startRecording
  // (false when it could not be put there).
  virtual bool startRecording(const QString& /*rawFilePath*/) { return false; }
  virtual bool stopRecording() { return false; }

  // The actor rows' device commands, posted to the actor's device through its family's command
  // helper; nothing waits for the device. Power mode 0 stops a hub's transmission, 1 powers a suit
  // or Drivara hub off, 2 puts it to sleep; the other pairs send nothing.
  virtual void sendPowerCommand(tlcore::DeviceActor* /*actor*/, int /*mode*/) {}
  // Connects the actor's device again (a hub with this gyro type).
  virtual void reconnectDevice(tlcore::DeviceActor* /*actor*/, std::uint32_t /*gyroType*/) {}
  // A hub-family actor is zeroed by its hub: true once the command is posted. Any other actor is
  // zeroed in the solver at once: false.
  virtual bool zeroOutActor(tlcore::DeviceActor* /*actor*/) { return false; }

  // The solving library's version, "major.minor.build.revision"; empty without a library.
  virtual QString libraryVersion() const { return QString(); }

  // The settings dialog's pages.
  //
  // The local address on which the device layer's hub link listens: an IPv4 address text and a
  // port. Empty, port 0, without a device layer.
  struct LocalNetAddress {
    QString address;
    std::uint16_t port = 0;
  };
  virtual LocalNetAddress netAddress() const { return {}; }
  // Hands an address to the device layer's address rules and returns their status: 0 unchanged,
  // 1 changed, 2 a usable local address was chosen because the address was empty, 3 no usable
  // local address exists. netAddress() then gives the address in use.
  virtual int setNetAddress(const QString& /*address*/, std::uint16_t /*port*/) { return 0; }
  // Whether the text is one of this computer's usable addresses ("127.0.0.1" and the empty text
  // never are).
  virtual bool isLocalAddress(const QString& /*address*/) const { return false; }
  // The core solver's feet contact optimisation level (0 to 10) and the finger constraint (true:
  // the fingers are solved in game mode).
  virtual void setFeetContactOptimizationLevel(int /*level*/) {}
  virtual void enableGameModeForFingers(bool /*enable*/) {}
  // Connects every live hub-family device actor again (each takes the stored gyro type); the
  // actors of a recording and of the other families stay as they are.
  virtual void reconnectHubActors() {}
  // The output settings of the live data frames, each applied by the library and told to the
  // output settings' delegates: the output frequency ratio (1, 2, 4 or 8), the BVH rotation order
  // (0 to 5) with or without displacement, the reference values, and the coordinate frames of the
  // calculated quaternion, acceleration and angular velocity.
  virtual void setDataOutputFrequencyRatio(int /*ratio*/) {}
  virtual void setBvhDataFormat(bool /*withDisplacement*/, int /*rotationOrder*/) {}
  virtual void setBvhDataWithReference(bool /*withReference*/) {}
  virtual void setCalculatedQuaternionDataType(int /*type*/) {}
  virtual void setCalculatedAccelerationDataType(int /*type*/) {}
  virtual void setCalculatedGyroDataType(int /*type*/) {}
};
