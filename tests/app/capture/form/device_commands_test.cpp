// The capture form's device commands over the test's own solver layer and stand-in devices: which
// device gets which command for connect, disconnect, sleep, power off, zero out, leaving live
// capture and the last window closing.
#include <QMenu>
#include <QMessageBox>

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
#include "tlbase/vt_settings.h"
#include "tlsdk/device_tools.h"

namespace {

using capturetest::CaptureRig;
using capturetest::Log;
using hosttest::HostFrame;
namespace tc = tlcore::comm;

constexpr int kLegacy = tc::kLegacyFamily, kHub = tc::kTamberFamily, kDrivara = tc::kDrivaraFamily;

// Counts the runs of the device picker while a test lives, over the main window.
struct DeviceListCount {
  DeviceListCount() : saved(tlsdk::deviceTools()) {
    tlsdk::DeviceTools counting;
    counting.execDevicePicker = [this](QWidget* parent) {
      ++runs;
      parents.push_back(parent);
      return 0;
    };
    tlsdk::setDeviceTools(counting);
  }
  ~DeviceListCount() { tlsdk::setDeviceTools(saved); }
  tlsdk::DeviceTools saved;
  int runs = 0;
  std::vector<QWidget*> parents;
};

bool hintShown(HostFrame& frame) { return frame.app()->guiManager()->isSearchingHintShown(); }

TEST(CaptureDevices, Connect) {
  struct Device {
    int family;
    const char* name;
    bool connected;
    int connection;
  };
  struct Row {
    const char* name;
    bool wifi;
    std::vector<Device> devices;
    int deviceLists;
    Log sent;
    QStringList boxes;
    bool searching;
  };
  const Row rows[] = {
      {"the device list, even without a device", true, {}, 1, {}, {}, false},
      {"the device list with a free hub", true, {{kDrivara, "hub", false, 2}}, 1, {}, {}, false},
      {"one free Drivara hub",
       false,
       {{kDrivara, "hub", false, 2}},
       0,
       {"hub lts-connect"},
       {},
       true},
      {"one free Tamber hub", false, {{kHub, "hub", false, 2}}, 0, {"hub connect 2"}, {}, true},
      {"one free legacy suit", false, {{kLegacy, "suit", false, 2}}, 0, {"suit connect"}, {}, true},
      {"two free hubs",
       false,
       {{kDrivara, "a", false, 2}, {kDrivara, "b", false, 2}},
       1,
       {},
       {},
       false},
      {"one free among a busy and a network hub",
       false,
       {{kDrivara, "busy", true, 2}, {kHub, "net", false, 1}, {kDrivara, "free", false, 2}},
       0,
       {"free lts-connect"},
       {},
       true},
      {"only a busy and a network hub",
       false,
       {{kDrivara, "busy", true, 2}, {kHub, "net", false, 1}},
       0,
       {},
       {"No Device!"},
       false},
      {"no device", false, {}, 0, {}, {"No Device!"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    DeviceListCount lists;
    CaptureRig rig;
    for (const Device& d : row.devices) rig.Add(d.family, d.name, d.connected, 1, d.connection);
    rig.log.clear();
    VTSettings::application()->setValue("Settings/General/EnableWifi", row.wifi);
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    form.OnConnectAction();
    EXPECT_EQ(lists.runs, row.deviceLists);
    for (QWidget* parent : lists.parents) EXPECT_EQ(parent, frame.window()) << "over the window";
    EXPECT_EQ(rig.log, row.sent);
    EXPECT_EQ(frame.boxTexts(), row.boxes);
    EXPECT_EQ(hintShown(frame), row.searching);
    if (row.searching) {
      EXPECT_EQ(rig.layer.core.GetRunningMode(), 1) << "live capture first";
      // Every equipment's results reach the form's listener.
      for (auto& ext : rig.exts) EXPECT_EQ(ext->GetDelegate(), form.equipmentListener());
    }
  }
}

// Disconnect, sleep and power off: the menu whenever a legacy or Drivara actor is in the set;
// hubs alone go to sleep at once; the command goes to every device actor of the set.
TEST(CaptureDevices, DisconnectSleepAndPowerOff) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, const char*>> devices;  // all connected
    const char* choice;                                // the menu entry, null: no menu expected
    Log sent;
    QStringList boxes;
  };
  const Row rows[] = {
      {"hubs only", {{kHub, "h1"}, {kHub, "h2"}}, nullptr, {"h1 stop", "h2 stop"}, {}},
      {"hub and Drivara, sleep",
       {{kHub, "h"}, {kDrivara, "d"}},
       "Sleep",
       {"h stop", "d sleep"},
       {}},
      {"hub and Drivara, power off",
       {{kHub, "h"}, {kDrivara, "d"}},
       "Power off",
       {"h power-off", "h stop", "d power-off"},
       {}},
      {"a legacy suit", {{kLegacy, "s"}}, "Power off", {"s power-off"}, {}},
      {"no device", {}, nullptr, {}, {"There is no device connecting."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    CaptureRig rig;
    for (const auto& [family, name] : row.devices) rig.Add(family, name, true);
    rig.log.clear();
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    QStringList menu;
    form.setMenuRunner([&](QMenu& shown) -> QAction* {
      QAction* chosen = nullptr;
      for (QAction* action : shown.actions()) {
        menu << action->text();
        if (row.choice && action->text() == row.choice) chosen = action;
      }
      return chosen;
    });
    form.OnDisconnectAction();
    const QStringList expectedMenu = row.choice ? QStringList{"Sleep", "Power off"} : QStringList();
    EXPECT_EQ(menu, expectedMenu);
    EXPECT_EQ(rig.log, row.sent);
    EXPECT_EQ(frame.boxTexts(), row.boxes);
  }
}

// Sleep or power off during a recording ends the recording first, then warns, then commands.
TEST(CaptureDevices, SleepWhileRecording) {
  for (bool powerOff : {false, true}) {
    SCOPED_TRACE(powerOff ? "power off" : "sleep");
    HostFrame frame;
    CaptureRig rig;
    rig.Add(kDrivara, "d", true);
    const QString library = hosttest::makeFile(frame.scratch(), "library.raw");
    rig.exportFile = library.toStdString();
    VTMotionCaptureForm form(nullptr, {}, rig.Layer());
    ASSERT_TRUE(form.BeginRecord(frame.scratch().filePath("take.raw")));
    rig.log.clear();
    if (powerOff) {
      form.OnPowerOffAction();
    } else {
      form.OnSensorSleepAction();
    }
    EXPECT_FALSE(form.IsRecording());
    EXPECT_EQ(rig.exportsStopped, 1);
    EXPECT_TRUE(frame.scratch().exists("take.raw"));
    auto* status = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
    EXPECT_EQ(status->currentText(), "Warning: Recording stoped due to device disconnection.");
    EXPECT_EQ(rig.log, (Log{powerOff ? "d power-off" : "d sleep"}));
  }
}

// Zero out: a hub actor waits for its hub under the steady-posture hint, any other actor is zeroed
// in the solver at once; two actors of one hub send two commands and hold the hint to the second
// result.
TEST(CaptureDevices, ZeroOut) {
  HostFrame frame;
  CaptureRig rig;
  rig.Add(kHub, "hub", true, 2);
  rig.Add(kDrivara, "d", true);
  ASSERT_EQ(rig.exts[0]->GetDeviceActors().size(), 2);
  rig.log.clear();
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  form.OnZeroAction();
  EXPECT_EQ(rig.log, (Log{"hub zero-out", "hub zero-out"}));
  EXPECT_EQ(form.equipmentListener()->pendingZeroOuts().size(), 2);
  ASSERT_TRUE(hintShown(frame));
  EXPECT_EQ(frame.app()->guiManager()->searchingHint()->caption(), QString());
  EXPECT_TRUE(frame.app()->guiManager()->searchingHint()->backgroundPath().contains("steady"));

  rig.exts[0]->SetDelegate(form.equipmentListener());
  rig.devices[0]->Report(17, 0);
  EXPECT_TRUE(hintShown(frame)) << "one hub result of two";
  rig.devices[0]->Report(17, 0);
  EXPECT_FALSE(hintShown(frame));
  EXPECT_TRUE(form.equipmentListener()->pendingZeroOuts().isEmpty());
}

// Leaving live capture puts every device with actors to sleep (Drivara included) and removes the
// actors; the last window closing spares the Drivara hub.
TEST(CaptureDevices, LeavingLiveAndLastWindow) {
  HostFrame frame;
  CaptureRig rig;
  rig.Add(kHub, "h", true);
  rig.Add(kDrivara, "d", true);
  rig.Add(kLegacy, "s", true);
  rig.Add(kDrivara, "idle", false);
  rig.log.clear();
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  form.lastWindowClosed();
  EXPECT_EQ(rig.log, (Log{"h stop", "s sleep"}));

  rig.log.clear();
  ASSERT_EQ(rig.layer.core.GetRunningMode(), 1);
  rig.layer.core.SetRunningMode(2, true);
  EXPECT_EQ(rig.log, (Log{"h stop", "d sleep", "s sleep"}));
  EXPECT_EQ(rig.layer.actors.GetActorCount(), 0);
}

}  // namespace
