// The capture form: the main window's central widget and the desk of live capture. The scene tool
// bar stands above a content row that holds the central widgets (the 3D scene) and, at its right
// edge, the vertical capture tool bar: record, connect, disconnect, calibrate, zero out and the
// shutter mode, in which a presentation remote's keys start and stop takes, calibrate and zero.
// Device commands go to the actor set (the selected actors, else all; device actors only) through
// each equipment's family helper and are never waited for; the equipment listener it owns turns
// their results into messages.
//
// It listens to the actors manager (an actor removed during a recording ends it) and to the core
// solver (leaving live capture puts the devices to sleep and removes their actors).
//
// Threads: the GUI thread only; the solver's delegate calls come from GUI-thread operations.
#pragma once

#include <QPointer>
#include <QShortcut>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "capture/capture_layer.h"
#include "capture/global_shortcut.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlsdk/capture_form.h"

class EquipmentIDelegateimpl;
class QAction;
class QHBoxLayout;
class QMenu;
class QToolBarEx;
class QVBoxLayout;

class VTMotionCaptureForm : public tlsdk::ICaptureForm,
                            public tlcore::solver::ActorsManager::IDelegate,
                            public tlcore::solver::CoreSolver::IDelegate {
  Q_OBJECT

 public:
  explicit VTMotionCaptureForm(QWidget* parent = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());
  // The same over the given solver and device objects (a test's own).
  VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags, capture::CaptureLayer layer);
  ~VTMotionCaptureForm() override;

  void SetSceneToolBar(QToolBar* toolBar) override;
  void InsertCentralWidget(QWidget* widget) override;

  // Starts a recording into path, or into a name asked with the record settings dialog when path
  // is empty. Refused, with a box, without a device actor, with an actor in no supported sensor
  // combination, when the user declines, when path's file exists already and when the library
  // opens no file. Once started: record state 1, OnBeginRecord, the connect and calibrate entries
  // disabled, every actor's device parameters written beside the take (same name, ".xml").
  bool BeginRecord(const QString& path) override;
  // Stops the library's export and renames its file to the record path (an error box names the
  // file that keeps the take when that fails); record state 2, then 0; OnEndRecord; the record
  // folder made the work directory when it is another. Nothing when none runs.
  void EndRecord() override;
  bool IsRecording() const override { return recording_; }

  // Reconnect: "Reconnecting" as the searching hint, which the connect result takes down. Zero:
  // a hub actor by its hub (the steady-posture hint until it reports), any other in the solver.
  void ReconnectActor(tlcore::DeviceActor* actor) override;
  void ZeroOutActor(tlcore::DeviceActor* actor) override;

  QToolBar* sceneToolBar() const override { return sceneToolBar_; }
  QToolBar* captureToolBar() const override;

  tlsdk::IEquipmentDelegate* equipmentDelegate() override;
  EquipmentIDelegateimpl* equipmentListener() const { return equipmentDelegate_.get(); }
  void attachEquipmentDelegate() override;

  // Actors manager and core solver.
  void OnActorRemoving(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void OnRunningModeChanging(int newMode, int oldMode) override;

  // The tool bar's entries and the power-off action (reached by its shortcut only).
  QAction* recordAction() const { return recordAction_; }
  QAction* connectAction() const { return connectAction_; }
  QAction* disconnectAction() const { return disconnectAction_; }
  QAction* calibrateAction() const { return calibrateAction_; }
  QAction* zeroAction() const { return zeroAction_; }
  QAction* shutterAction() const { return shutterAction_; }
  QAction* powerOffAction() const { return powerOffAction_; }
  // The shutter mode's keys; null while the mode is off.
  QShortcut* recordKey(int i) const { return recordKeys_[static_cast<std::size_t>(i)]; }
  QShortcut* calibrateKey() const { return calibrateKey_; }
  QShortcut* zeroKey() const { return zeroKey_; }
  GlobalShortcut* messageBoxKey(int i) const {
    return messageBoxKeys_[static_cast<std::size_t>(i)];
  }
  int calibrationGuard() const { return calibrationGuard_; }
  QString recordFolder() const { return recordFolder_; }
  QString recordPath() const { return recordPath_; }

  // Runs the Disconnect menu and returns the chosen entry; by default at the mouse cursor. Tests
  // choose in place of a user.
  using MenuRunner = std::function<QAction*(QMenu&)>;
  void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

 public slots:
  void OnCalibrationAction();
  void OnConnectAction();
  void OnDisconnectAction();
  void OnPowerOffAction();
  void OnSensorSleepAction();
  void OnRecordAction();
  void OnZeroAction();
  void OnShuttor(bool checked);
  void OnRecord();
  void OnCloseMsgBox();
  void ShutterCalibration();
  void ShutterRecord();
  void OnDialgAccepted();
  void lastWindowClosed();
  void onChangeDelegate(bool startSearch) override;
  void onChangeDelegate();
  void ChangeDelegate();
  void OnTranslate();

 private:
  void BuildToolBar();
  QAction* AddEntry(const char* icon, const char* text);
  // The selected actors, else all, in the manager's order; all actors with allActors.
  std::vector<tlcore::solver::Actor*> ActorSet(bool allActors = false) const;
  std::vector<tlcore::DeviceActor*> DeviceActorsOf(
      const std::vector<tlcore::solver::Actor*>& actors) const;
  bool RequestZeroOut(tlcore::solver::Actor* actor);
  // The device tools' picker over the main window; a warning in the log when none is installed.
  void RunDeviceList();
  // Starts the library's export; false, with an error box, when it opened no file.
  bool StartExport();
  // Stops the export and renames its file to the record path; an error box names the file that
  // keeps the take when the rename fails.
  void FinishExport();
  void StartBlinking();
  void DeleteShutterKeys();

  capture::CaptureLayer layer_;
  QToolBarEx* toolBar_ = nullptr;
  QVBoxLayout* formLayout_ = nullptr;
  QHBoxLayout* contentLayout_ = nullptr;
  QAction* calibrateAction_ = nullptr;
  QAction* connectAction_ = nullptr;
  QAction* disconnectAction_ = nullptr;
  QAction* recordAction_ = nullptr;
  QAction* zeroAction_ = nullptr;
  QAction* shutterAction_ = nullptr;
  QAction* powerOffAction_ = nullptr;
  QString recordFolder_;
  QString exportFileName_;
  QString recordPath_;
  bool recording_ = false;
  // The running take was begun through BeginRecord (not by the remote), so it ends through the
  // record states and OnEndRecord whoever ends it.
  bool begunByBeginRecord_ = false;
  bool blinkPhase_ = false;
  QTimer blinkTimer_;
  std::array<QPointer<QShortcut>, 4> recordKeys_;
  QPointer<QShortcut> calibrateKey_;
  QPointer<QShortcut> zeroKey_;
  int calibrationGuard_ = 0;
  std::array<QPointer<GlobalShortcut>, 4> messageBoxKeys_;
  std::unique_ptr<EquipmentIDelegateimpl> equipmentDelegate_;
  bool attachedListener_ = false;  // the listener is the bridge's
  QToolBar* sceneToolBar_ = nullptr;
  std::vector<std::function<void()>> textFunctions_;
  MenuRunner menuRunner_;
};
