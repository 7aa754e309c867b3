// What the application frame, and the capture form through the framework's host, ask of the solver
// and device layers below them. The application object calls each of its operations at one fixed
// point of its start-up and shutdown (named with each). This base
// is the frame without those layers: no library is loaded, no device starts and no recording can
// be opened. The layers' own implementation is installed with TellurApplication::setBackend.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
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
  // SetMainWindow, before the window finishes its menus: the play controller registers its raw
  // player and listens to the core solver.
  virtual void initializePlayback() {}
  // Start: the equipments manager in mode 0x12 (serial ports, Drivara family) with the host address
  // and port of the settings, and the bridge that gives equipment its actors. false ends the start.
  virtual bool startDevices() { return true; }
  // Start and the reset of the settings: the solver data folder, the join-map files beside the
  // program, "Settings/Advanced" and "Settings/OutputFormat".
  virtual void applySolverSettings() {}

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
};
