// The contact editor's and the play controller's modules in the application frame, over the solver
// layer of a recording rig: the real library, with a raw recording of the simulated suit (ten
// seconds, about 960 frames) that the test opens through the rig's play controller. Every event of
// the controller is logged. Modal boxes are answered by the frame.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_log.h"
#include "fixtures/process_events.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host_frame.h"
#include "recordings/recording_rig.h"
#include "review/contact_edit.h"
#include "review/contact_edit_module.h"
#include "review/play_controller_module.h"
#include "review/vt_play_controller_panel.h"
#include "tlsdk/module_table.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace reviewtest {

namespace ts = tlcore::solver;
using Events = std::vector<std::string>;

// Ten seconds of the simulated suit, made once per process.
inline const appsolvertest::SimulatedSuit& tenSecondSuit() {
  static const appsolvertest::SimulatedSuit suit = appsolvertest::SimulateFullBodySuit(10.0);
  return suit;
}

// The events without the frame reports of playback, which come as fast as the player plays.
inline Events withoutFrames(const Events& events) {
  Events kept;
  for (const std::string& event : events) {
    if (event.rfind("playing ", 0) != 0) kept.push_back(event);
  }
  return kept;
}

class ReviewFrame : public ::testing::Test {
 protected:
  // The recording has that many actors; the first wears the suit (full body).
  explicit ReviewFrame(int actors = 1) {
    recording = rig.Record(actors, tenSecondSuit());
    tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
    modules[tlsdk::kContactEditModule].create = [this] {
      contactModule =
          new ContactEditModule(&rig.layer.controller, &rig.layer.actors, &rig.layer.actorSolver);
      return contactModule;
    };
    modules[tlsdk::kPlayControllerModule].create = [this] {
      playModule = new PlayControllerModule(&rig.layer.core, &rig.layer.controller);
      return playModule;
    };
    frame = std::make_unique<hosttest::HostFrame>(true, modules);
    controller().AddDelegate(&log);
    controller().AddPlayingDelegate(&log);
  }
  // The recording closes while the modules still listen, so that the process-wide flag of an open
  // raw file is down again for the next test.
  ~ReviewFrame() override {
    controller().Pause(true);
    controller().Close(ts::PlayController::kCloseForNextFile);
    settle();
    controller().RemoveDelegate(&log);
    controller().RemovePlayingDelegate(&log);
    frame.reset();
  }

  ts::PlayController& controller() { return rig.layer.controller; }
  // Opens the recording and lets the queued signals arrive.
  bool open() {
    const bool opened = controller().Open(recording, true);
    settle();
    return opened;
  }
  // Seeks while paused and lets the report arrive.
  void seek(int frame) {
    controller().SetPlayingPosition(frame);
    settle();
  }
  // Delivers what the controller's callbacks queued on the GUI thread.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Waits, handling events, until the condition holds; false after a generous time-out.
  template <typename Condition>
  static bool waitFor(Condition condition) {
    return appsolvertest::ProcessEventsUntil(condition);
  }

  VTPlayControllerPanel* panel() const { return playModule->panel(); }
  ContactEdit* editor() const { return contactModule->widget(); }
  tlsdk::TLUIManager* ui() const { return tlsdk::TLApplication::instance()->uiManager(); }
  QMainWindow* window() const { return frame->window(); }
  template <typename Widget>
  Widget* find(const char* name) const {
    return panel()->findChild<Widget*>(name);
  }
  ts::Actor* actor() { return rig.layer.actors.GetCurrentActor(); }
  int totalFrames() { return controller().GetTotalFrames(); }
  // The frames of a contact point from first to last: true where the library reports contact.
  std::vector<bool> contacts(ts::ContactEditor::EContactJoint joint, int first, int last) {
    std::vector<bool> out;
    for (int f = first; f <= last; ++f) {
      out.push_back(!ts::ContactEditor::GetInstance()->GetContactStatus(joint, f, actor()));
    }
    return out;
  }
  // The slowest speed, chosen in the panel's speed list (the panel applies its speed again at
  // every start): the player needs minutes for the recording, so that nothing a test does waits
  // for the player or races it to the end of the range.
  void playSlowly() {
    if (auto* speeds = find<QComboBox>("comboBox_Rate")) speeds->setCurrentIndex(0);
    settle();
  }
  // Gives the active window to the main window, so that its shortcuts answer keys.
  void activateWindow() {
    window()->activateWindow();
    QApplication::setActiveWindow(window());
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    settle();
  }

  appsolvertest::RecordingRig rig;
  appsolvertest::EventLog log;
  std::string recording;
  ContactEditModule* contactModule = nullptr;
  PlayControllerModule* playModule = nullptr;
  std::unique_ptr<hosttest::HostFrame> frame;
};

}  // namespace reviewtest
