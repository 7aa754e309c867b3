// The equipment listener: what is announced when devices are found and lost, and what follows each
// family's connect result, including a device lost while a question about it is open.
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "capture/equipment_delegate_impl.h"
#include "capture/vt_motion_capture_form.h"
#include "capture_rig.h"
#include "host/hint_searching_sensors.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/device_actor.h"

namespace {

using capturetest::CaptureRig;
using capturetest::Log;
using hosttest::HostFrame;
namespace tc = tlcore::comm;

// Drives a capture form's equipment listener with device events and checks what the user sees and
// what the devices are sent. Each test builds a HostFrame, a CaptureRig and a form over the rig's
// layer, in that order, so the form is destroyed before the two it works with. Events enter
// through direct listener calls or through a rig device's Report, and tests that use Report first
// make the listener the device's delegate. Outcomes are read from the status bar text, the boxes
// the frame recorded and the rig's log, which is cleared before the step whose commands are
// checked.
constexpr int kLegacy = tc::kLegacyFamily, kHub = tc::kTamberFamily, kDrivara = tc::kDrivaraFamily;

// Needs a window whose status bar is a VTStatusBar, because the cast gives null for another type.
QString lastStatus(HostFrame& frame) {
  return qobject_cast<VTStatusBar*>(frame.window()->statusBar())->currentText();
}

// Hands over a product id as if the device had answered. The result lives on this stack frame, so
// its address is valid only until the listener returns.
void reportPid(tlcore::EquipmentExt* ext, EquipmentIDelegateimpl* listener, const char* pid) {
  tc::HubPidResult result;
  result.pid = pid;
  listener->OnRequireResult(&result, ext);
}

TEST(Discovery, FoundDevicesAreAnnounced) {
  HostFrame frame;
  CaptureRig rig;
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  EquipmentIDelegateimpl* listener = form.equipmentListener();

  tlcore::EquipmentExt* suit = rig.Add(kLegacy, "suit", false);
  // A legacy device is announced within this call under its device path; no product id has to
  // arrive first.
  listener->OnNewEquipment(suit);
  EXPECT_EQ(lastStatus(frame), "Legacy:(/dev/suit) is Discovered!");

  tlcore::EquipmentExt* pro = rig.Add(kDrivara, "pro", false);
  tlcore::EquipmentExt* hub = rig.Add(kHub, "hub", false);
  // Drops whatever was logged while the devices were added, so the next check sees only what the
  // announcements sent.
  rig.log.clear();
  listener->OnNewEquipment(pro);
  listener->OnNewEquipment(hub);
  EXPECT_EQ(rig.log, (Log{"pro pid", "hub pid"})) << "announced once the product id is known";
  EXPECT_EQ(pro->GetDelegate(), listener);
  EXPECT_EQ(hub->GetDelegate(), listener);
  // The suit's text still stands, which shows that neither hub was announced while its id was
  // outstanding.
  EXPECT_EQ(lastStatus(frame), "Legacy:(/dev/suit) is Discovered!");

  reportPid(pro, listener, "KP-0042");
  EXPECT_EQ(lastStatus(frame), "Kinode Pro:(KP-0042) is Discovered!");
  // The hex escape ends at the "<", so the id is T, one control character and the literal tags.
  // The control character is dropped and the tags stay as visible text.
  reportPid(hub, listener, "T\x01<b>7</b>");
  EXPECT_EQ(lastStatus(frame), "Kinode:(T<b>7</b>) is Discovered!") << "plain text, no controls";
}

TEST(Discovery, LostDevicesAreNamed) {
  // One lost device and the name it must be reported under. A hub goes by its serial; with an
  // empty serial, connection 2 falls back to the device path and connection 1 to address and port.
  struct Row {
    const char* name;
    int family;
    int connection;
    const char* serial;
    QString expected;
  };
  const Row rows[] = {
      {"hub with its serial", kHub, 2, "S-1", "Kinode:(S-1) is Lost!"},
      {"serial hub before its serial", kHub, 2, "", "Kinode:(/dev/dev) is Lost!"},
      {"network hub before its serial", kHub, 1, "", "Kinode:(10.1.2.3:7009) is Lost!"},
      {"Drivara hub", kDrivara, 2, "D-9", "Kinode Pro:(D-9) is Lost!"},
      {"legacy suit", kLegacy, 2, "", "Legacy:(/dev/dev) is Lost!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    CaptureRig rig;
    rig.Add(row.family, "dev", false, 1, row.connection);
    // Both serial fields get the same value and the address is set in every row, so the family,
    // connection and empty or filled serial decide which name appears.
    rig.devices[0]->tamber.serial = row.serial;
    rig.devices[0]->drivara.serial = row.serial;
    rig.devices[0]->address = NetAddress("10.1.2.3", 7009);
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    rig.Lose(0, form.equipmentListener());
    EXPECT_EQ(lastStatus(frame), row.expected);
  }
}

// The connect results: what is shown and what is sent next, and the hint coming down once.
TEST(Discovery, ConnectResults) {
  // One reported result and its consequences. The same result can end differently by request: 7
  // gives a status warning for requests 1 and 45, but the no-sensor box for request 22.
  struct Row {
    const char* name;
    int family;
    std::uint32_t require;
    std::uint32_t result;
    // Zero means that no answer is prepared, also in rows whose box only informs.
    int answer;  // to a question
    QStringList boxes;
    QString status;  // the last status text, empty: none since the start
    Log sent;
  };
  const QString kQuestion = "There are some sensors not found.Continue?";
  const QString kNoSensor = "There is no sensor found,Check the Equipment and retry!";
  const Row rows[] = {
      {"legacy connected", kLegacy, 1, 0, 0, {}, "", {"s start"}},
      {"legacy missing sensors, Yes",
       kLegacy,
       1,
       10,
       QMessageBox::Yes,
       {kQuestion},
       "",
       {"s start"}},
      {"legacy missing sensors, No", kLegacy, 1, 10, QMessageBox::No, {kQuestion}, "", {}},
      {"legacy time-out", kLegacy, 1, 7, 0, {}, "Warning: Connect Timeout! Please retry!", {}},
      {"legacy other", kLegacy, 1, 3, 0, {}, "Warning: Connect Error.Please retry!", {}},
      {"stream start time-out",
       kLegacy,
       45,
       7,
       0,
       {},
       "Warning: Connect Timeout! Please retry!",
       {}},
      {"stream start error", kLegacy, 45, 9, 0, {}, "Warning: Connect Error.Please retry!", {}},
      {"hub no sensor", kHub, 1, 1, 0, {kNoSensor}, "", {}},
      {"hub time-out", kHub, 1, 7, 0, {}, "Warning: Connect Timeout! Please retry!", {}},
      {"hub other", kHub, 1, 4, 0, {}, "Warning: Connect Error.Please retry!", {}},
      {"sensor list time-out", kHub, 22, 7, 0, {kNoSensor}, "", {}},
      {"firmware query hardware error", kHub, 6, 8, 0, {"There is hardware error."}, "", {}},
      {"Drivara error", kDrivara, 1, 5, 0, {}, "Warning: Connect Error.Please retry!", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    CaptureRig rig;
    rig.Add(row.family, row.family == kLegacy ? "s" : "h", false);
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    EquipmentIDelegateimpl* listener = form.equipmentListener();
    rig.exts[0]->SetDelegate(listener);
    // Two connects under way: one result takes one count of the hint, not both.
    listener->ShowSearching();
    // With the count at two, a handler that took the hint down twice or hid it outright would fail
    // the check for a remaining count of one.
    listener->ShowSearching();
    listener->SetConnectingEquipment(rig.devices[0].get());
    if (row.answer) frame.answer(row.answer);
    // Taken after the set-up, so a row with an empty status can prove that the report left the
    // text unchanged.
    const QString before = lastStatus(frame);
    rig.log.clear();
    rig.devices[0]->Report(row.require, row.result);
    EXPECT_EQ(frame.boxTexts(), row.boxes);
    EXPECT_EQ(lastStatus(frame), row.status.isEmpty() ? before : row.status);
    EXPECT_EQ(rig.log, row.sent);
    // The count is checked for connect results and for other requests that open a box. The stream
    // start rows (request 45) meet neither condition, so they say nothing about the hint.
    if (row.require == 1 || !row.boxes.isEmpty()) {
      ASSERT_TRUE(frame.app()->guiManager()->isSearchingHintShown());
      EXPECT_EQ(frame.app()->guiManager()->searchingHint()->requestCount(), 1);
    }
    // A connect result clears the connecting device whether it succeeded or failed, including when
    // the user answered No.
    if (row.require == 1) {
      EXPECT_EQ(listener->connectingEquipment(), nullptr);
    }
  }
}

// A Drivara hub with 17 sensors asks nothing; with 16 it asks, and No stops it.
TEST(Discovery, DrivaraSensorCount) {
  for (int sensors : {17, 16}) {
    for (int answer : {QMessageBox::No, QMessageBox::Yes}) {
      SCOPED_TRACE(std::to_string(sensors) + (answer == QMessageBox::No ? " No" : " Yes"));
      HostFrame frame;
      CaptureRig rig;
      rig.Add(kDrivara, "d", false);
      for (std::uint8_t id = 1; id <= sensors; ++id)
        rig.devices[0]->drivara.sensorIds.push_back(id);
      VTMotionCaptureForm form(nullptr, {}, rig.Layer());
      rig.exts[0]->SetDelegate(form.equipmentListener());
      // The answer is prepared for 17 sensors too, where it must make no difference because no box
      // opens.
      frame.answer(answer);
      rig.log.clear();
      rig.devices[0]->Report(1, 0);
      if (sensors == 17) {
        EXPECT_TRUE(frame.boxes().empty());
        EXPECT_TRUE(rig.log.empty());
      } else {
        EXPECT_EQ(frame.boxTexts(), QStringList{"There are some sensors not found.Continue?"});
        // No sends a stop and Yes sends nothing. A legacy device is the reverse: Yes sends a start
        // and No sends nothing.
        EXPECT_EQ(rig.log, answer == QMessageBox::No ? Log{"d stop"} : Log{});
      }
    }
  }
}

// A device unplugged while its question is open: nothing is sent to it afterwards, and nothing
// reaches its destroyed bridge.
TEST(Discovery, LostWhileAsked) {
  // The result that opens the question differs by family: 10 for the legacy device, 0 for the
  // Drivara hub, whose 16 sensor ids raise it.
  struct Row {
    const char* name;
    int family;
    std::uint32_t result;
    int answer;
  };
  const Row rows[] = {
      {"legacy missing sensors, Yes", kLegacy, 10, QMessageBox::Yes},
      {"Drivara 16 sensors, Yes", kDrivara, 0, QMessageBox::Yes},
      {"Drivara 16 sensors, No", kDrivara, 0, QMessageBox::No},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    CaptureRig rig;
    rig.Add(row.family, "dev", false);
    for (std::uint8_t id = 1; id <= 16; ++id) rig.devices[0]->drivara.sensorIds.push_back(id);
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    EquipmentIDelegateimpl* listener = form.equipmentListener();
    rig.exts[0]->SetDelegate(listener);
    int asked = 0;
    // Stands in for the open question. The device is lost inside the runner, so the listener is
    // still in the middle of handling the report when the answer comes back.
    frame.app()->guiManager()->setModalRunner([&](QDialog&) {
      ++asked;
      rig.Lose(0, listener);
      return row.answer;
    });
    rig.log.clear();
    rig.devices[0]->Report(1, row.result);
    // Without this check the empty log below could pass merely because no question was asked.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.log, Log{});
    // The loss must be the last thing announced; a later connect message would have replaced it.
    // Only the ending is compared, since the device name differs by family.
    EXPECT_TRUE(lastStatus(frame).endsWith(" is Lost!"));
  }
}

TEST(Discovery, SingleWire) {
  HostFrame frame;
  CaptureRig rig;
  rig.Add(kHub, "h", false);
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  // One request only, so the single release after the result brings the count to zero and hides
  // the hint.
  form.equipmentListener()->ShowSearching();
  tlcore::SingleWireResult wire;
  form.equipmentListener()->OnRequireResult(&wire, rig.exts[0].get());
  EXPECT_EQ(frame.boxTexts(), QStringList{"Tool Wire! Can't connect."});
  EXPECT_EQ(frame.boxes().back().title, "Information");
  EXPECT_FALSE(frame.app()->guiManager()->isSearchingHintShown());
}

// A hub whose actor forms no supported combination: the mode hint; Reconnect searches and
// connects again, Continue makes the actor current.
TEST(Discovery, HubModeHint) {
  // The names must match the dialog's object names exactly, including the "bth" spelling of the
  // first.
  for (const char* button : {"bthReconnect", "btnContinue"}) {
    SCOPED_TRACE(button);
    HostFrame frame;
    CaptureRig rig;
    rig.Add(kHub, "h", false);
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    rig.exts[0]->SetDelegate(form.equipmentListener());
    int hints = 0;
    // The hint is answered by a real click on the named button, so the dialog's own handling sets
    // the result returned here. A button that is not found is not clicked.
    frame.drive([&](QDialog& dialog) {
      ++hints;
      auto* pressed = dialog.findChild<QPushButton*>(button);
      if (pressed) pressed->click();
      return dialog.result();
    });
    rig.log.clear();
    rig.devices[0]->Report(1, 0);
    const QVector<tlcore::DeviceActor*> actors = rig.exts[0]->GetDeviceActors();
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(actors.size(), 1);
    // Confirms the premise: the hint is expected because the solver reports mode 5 for this actor.
    ASSERT_EQ(rig.layer.actorSolver.GetSensorCombinationMode(
                  static_cast<tlcore::solver::Actor*>(actors.first())),
              5)
        << "a hub without sensors forms no combination";
    EXPECT_EQ(hints, 1);
    if (QString(button) == "bthReconnect") {
      // Reconnect sends a new connect and raises the searching hint again.
      EXPECT_EQ(rig.log, Log{"h connect 2"});
      ASSERT_TRUE(frame.app()->guiManager()->isSearchingHintShown());
      EXPECT_EQ(frame.app()->guiManager()->searchingHint()->caption(), "Searching");
    } else {
      // Continue sends the device nothing; its effect is the change of current actor.
      EXPECT_EQ(rig.log, Log{});
      EXPECT_EQ(rig.layer.actors.GetCurrentActor(),
                static_cast<tlcore::solver::Actor*>(actors.first()));
    }
  }
}

}  // namespace
