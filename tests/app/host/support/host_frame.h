// The application frame as a test meets it: the application object started around a main window,
// with a recording stand-in for the solver and device layers and the modal boxes answered in place
// of a user. The test program's application object is a TellurApplication on the offscreen
// platform with a temporary home (host_test_main.cpp).
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tlsdk/capture_form.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/module_table.h"

class MainWindow;
class QDialog;
class TellurApplication;

namespace hosttest {

// Logs every call of the application object and answers as the test sets it.
class RecordingBackend : public HostBackend {
 public:
  bool createSolver() override {
    calls.push_back("createSolver");
    return solverCreated;
  }
  void initializePlayback() override;
  bool startDevices() override {
    calls.push_back("startDevices");
    if (netAddressListener) netAddressListener(startupNetAddressStatus, true);
    if (onStartDevices) onStartDevices();
    return devicesStart;
  }
  void setNetAddressListener(NetAddressListener listener) override {
    netAddressListener = std::move(listener);
  }
  int runningMode() const override { return mode; }
  void applySolverSettings() override { calls.push_back("applySolverSettings"); }
  bool isRecordingOpen(const QString& path) const override { return path == openPath; }
  bool openRecording(const QString& path) override {
    calls.push_back("openRecording " + path.toStdString());
    if (acceptsRecordings) openPath = path;
    return acceptsRecordings;
  }
  void closeRecording() override { calls.push_back("closeRecording"); }
  void stopDevices() override { calls.push_back("stopDevices"); }
  void releaseSolver() override { calls.push_back("releaseSolver"); }
  bool hasDeviceActor() const override { return deviceActor; }
  QStringList actorsWithoutCombination() const override { return withoutCombination; }
  std::list<tlsdk::ParameterActor> parameterActors() const override { return actors; }
  bool startRecording(const QString& path) override {
    calls.push_back("startRecording " + path.toStdString());
    return recordingStarts;
  }
  bool stopRecording() override {
    calls.push_back("stopRecording");
    if (onStopRecording) onStopRecording();
    return true;
  }
  QString libraryVersion() const override { return version; }
  void sendPowerCommand(tlcore::DeviceActor* actor, int mode) override {
    commandedActors.push_back(actor);
    calls.push_back("sendPowerCommand " + std::to_string(mode));
  }
  void reconnectDevice(tlcore::DeviceActor* actor, std::uint32_t gyroType) override {
    commandedActors.push_back(actor);
    calls.push_back("reconnectDevice " + std::to_string(gyroType));
  }
  bool zeroOutActor(tlcore::DeviceActor* actor) override {
    commandedActors.push_back(actor);
    calls.push_back("zeroOutActor");
    return zeroedByDevice;
  }
  LocalNetAddress netAddress() const override { return address; }
  int setNetAddress(const QString& text, std::uint16_t port) override {
    calls.push_back("setNetAddress " + text.toStdString() + ":" + std::to_string(port));
    return netAddressStatus;
  }
  bool isLocalAddress(const QString& text) const override { return localAddresses.contains(text); }
  void setFeetContactOptimizationLevel(int level) override {
    calls.push_back("setFeetContactOptimizationLevel " + std::to_string(level));
  }
  void enableGameModeForFingers(bool enable) override {
    calls.push_back("enableGameModeForFingers " + std::to_string(enable));
  }
  void reconnectHubActors() override { calls.push_back("reconnectHubActors"); }
  void setDataOutputFrequencyRatio(int ratio) override {
    calls.push_back("setDataOutputFrequencyRatio " + std::to_string(ratio));
  }
  void setBvhDataFormat(bool withDisplacement, int rotationOrder) override {
    calls.push_back("setBvhDataFormat " + std::to_string(withDisplacement) + " " +
                    std::to_string(rotationOrder));
  }
  void setBvhDataWithReference(bool withReference) override {
    calls.push_back("setBvhDataWithReference " + std::to_string(withReference));
  }
  void setCalculatedQuaternionDataType(int type) override {
    calls.push_back("setCalculatedQuaternionDataType " + std::to_string(type));
  }
  void setCalculatedAccelerationDataType(int type) override {
    calls.push_back("setCalculatedAccelerationDataType " + std::to_string(type));
  }
  void setCalculatedGyroDataType(int type) override {
    calls.push_back("setCalculatedGyroDataType " + std::to_string(type));
  }

  std::vector<std::string> calls;
  bool solverCreated = true;
  bool devicesStart = true;
  // Runs as the devices start, the last step of Start before the layout.
  std::function<void()> onStartDevices;
  // The status the host address gives as the devices start, and the frame's listener, through
  // which a test plays the equipments manager's later statuses.
  int startupNetAddressStatus = 0;
  NetAddressListener netAddressListener;
  // The core solver's running mode.
  int mode = 0;
  bool acceptsRecordings = true;
  bool deviceActor = false;
  QStringList withoutCombination;
  std::list<tlsdk::ParameterActor> actors;
  bool recordingStarts = true;
  std::function<void()> onStopRecording;
  QString openPath;
  QString version;
  // The actors of the device commands, in order.
  std::vector<tlcore::DeviceActor*> commandedActors;
  bool zeroedByDevice = false;
  // The device layer's address, the status setNetAddress answers (the address stays), and the
  // addresses that count as this computer's.
  LocalNetAddress address;
  int netAddressStatus = 0;
  QStringList localAddresses;
  // Whether the window had finished its menus when playback was prepared.
  bool menusFinishedAtPlayback = false;
};

// A modal box that was shown: its title, text and buttons (for a message box).
struct ShownBox {
  QString title;
  QString text;
  QStringList buttons;
};

// While it lives, main windows are made without the capture form (and its tool bar's shortcuts):
// for tests of the frame's own parts that count what the window registers. Make it before the
// frame.
class WithoutCaptureForm {
 public:
  WithoutCaptureForm();
  ~WithoutCaptureForm();
  WithoutCaptureForm(const WithoutCaptureForm&) = delete;
  WithoutCaptureForm& operator=(const WithoutCaptureForm&) = delete;

 private:
  tlsdk::CaptureWorkflow saved_;
};

class HostFrame {
 public:
  // Resets the settings store, removes the user's shortcut files, installs the module table, then
  // runs Initialize, makes the main window, SetMainWindow, shows the window and, when start is
  // set, Start.
  explicit HostFrame(bool start = true, tlsdk::ModuleTable modules = tlsdk::standardModuleTable());
  // The same over another backend; backend() is then not to be used.
  HostFrame(bool start, tlsdk::ModuleTable modules, std::unique_ptr<HostBackend> backend);
  // Shutdown, the window deleted, Release.
  ~HostFrame();

  TellurApplication* app() const;
  MainWindow* window() const { return window_; }
  RecordingBackend& backend() { return *backend_; }

  // Answers for the next boxes, in order; a box without a queued answer takes its first button.
  void answer(int button) { answers_.push_back(button); }
  // Plays the user in the next dialogs that are not message boxes, in order: each driver gets the
  // dialog and returns its result. A dialog without a queued driver is accepted at once.
  void drive(std::function<int(QDialog&)> driver) { drivers_.push_back(std::move(driver)); }
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  QStringList boxTexts() const;

  // A folder of this test's own, removed with it.
  QDir scratch() const;

 private:
  RecordingBackend* backend_;  // null over another backend
  MainWindow* window_ = nullptr;
  std::deque<int> answers_;
  std::deque<std::function<int(QDialog&)>> drivers_;
  std::vector<ShownBox> boxes_;
  QString scratch_;
};

// Runs the tests (gtest already initialised) under a TellurApplication made from these arguments,
// on the offscreen platform with a temporary home, carrying the capture workflow as the program's
// does; the test programs' main.
int runUnderApplication(int argc, char** argv);

// Empties the application's settings store, with the welcome dialog and the quick-start guide
// switched off: they would open over every test.
void resetSettingsStore();

// Runs the action once the event loop runs: the start of the program processes events itself, so a
// plain zero-time timer set before could fire during the start.
void onceTheLoopRuns(std::function<void()> action);

// Processes events until the condition holds; false when it still does not after a generous
// time (20 s).
bool waitFor(const std::function<bool()>& condition);

// Creates a file with some content; returns its path.
QString makeFile(const QDir& folder, const QString& name, const QByteArray& content = "x");
// A file's content; empty when it cannot be read.
QByteArray readAll(const QString& path);

}  // namespace hosttest
