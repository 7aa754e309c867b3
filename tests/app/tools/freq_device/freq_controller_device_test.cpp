// The controller running the wizard on simulated devices, offscreen, with the test playing the
// user through the GUI manager's modal runner: no hub, a hub that goes away during a switch, and a
// wizard closed while a connect runs.
#include <gtest/gtest.h>

#include "hub_rig.h"
#include "tlbase/process_statics.h"
#include "tools/freq_controller.h"
#include "tools_frame.h"
#include "wizard_steps.h"

namespace {

using namespace toolstest;

// The comma expression runs the registration during static initialization and then yields true;
// the variable exists only to trigger that call.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// With nothing to work on, Exec returns -1, which is neither Accepted (1) nor Rejected (0), and
// shows a single warning instead of running the dialog.
TEST(FreqControllerExec, WithoutAKinodeProHubSaysSoAndShowsNoDialog) {
  const struct {
    const char* what;
    std::vector<suitsim::DeviceOptions> devices;
    std::uint32_t mode;
  } cases[] = {
      {"no serial equipment", {}, tlcore::comm::EquipmentsManager::kStartupMode},
      {"a legacy suit only", {discoverytest::deviceOptions(suitsim::DeviceKind::Legacy)}, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceRig devices(c.devices, c.mode);
    ASSERT_TRUE(devices.started);
    // The first case waits for a count of zero, the second until the legacy suit is listed, so
    // that it is passed over rather than simply not yet found.
    ASSERT_TRUE(devices.WaitForEquipments(c.devices.size()));
    ToolsFrame frame;
    FreqController controller(nullptr, devices.manager.get(), &devices.holder);
    EXPECT_EQ(controller.Exec(), -1);
    EXPECT_EQ(frame.host.dialogRuns, 0);
    ASSERT_EQ(frame.host.boxes.size(), 1u);
    EXPECT_EQ(frame.host.boxes[0].text, "No device found");
    EXPECT_EQ(frame.host.boxes[0].icon, QMessageBox::Warning);
  }
}

TEST(FreqControllerExec, TheHubLostDuringASwitchClosesTheWizardWithTheError) {
  suitsim::DeviceOptions hub = kinodeProHub();
  // The sensors' channel request goes unanswered: the switch waits there when the port closes.
  suitsim::FaultRule silence;
  silence.kind = suitsim::FaultRule::NoAck;
  silence.command = "frequency-config";
  hub.faults = {silence};
  DeviceRig devices({hub});
  ASSERT_TRUE(devices.WaitForEquipments(1));
  // The listener in place before the controller starts is remembered, to check at the end that the
  // controller put it back.
  tlcore::comm::EquipmentsManager::IEquipmentsDelegate* holderListener =
      devices.manager->GetEquipmentsDelegate();
  ToolsFrame frame;
  bool closedByTheAbort = false;
  // This runs inside Exec in place of the user. Each early return has its own negative code, so a
  // wrong result from Exec tells which step failed.
  frame.drive([&](QDialog& shown) {
    auto& dialog = static_cast<FreqSwitchDlg&>(shown);
    dialog.show();
    if (!connectSuit(dialog)) return -2;
    startSwitch(dialog, 2);
    if (dialog.IsClosable()) return -3;
    // The port may close only after the hub has received the request; otherwise the loss might
    // fall before the switch reached the unanswered step.
    const bool asked = devices.simulated[0]->waitFor(
        [](const suitsim::DeviceStatus& s) {
          for (const auto& c : s.commands)
            if (c.name == "frequency-config") return true;
          return false;
        },
        60);
    if (!asked) return -4;
    devices.Unplug(0);
    // The lost hub closes the wizard even though IsClosable() was false a moment before: the lock
    // holds off the user, not the abort. The state is read here because Exec has not returned yet.
    closedByTheAbort = !dialog.isVisible();
    return dialog.result();
  });
  FreqController controller(nullptr, devices.manager.get(), &devices.holder);
  EXPECT_EQ(controller.Exec(), QDialog::Rejected);
  EXPECT_TRUE(closedByTheAbort);
  ASSERT_EQ(frame.host.boxes.size(), 1u);
  // Either wording is accepted, but only one box may appear.
  EXPECT_TRUE(frame.host.boxes[0].text == "Equipment lost" ||
              frame.host.boxes[0].text == "Equipment lost!")
      << frame.host.boxes[0].text.toStdString();
  EXPECT_EQ(frame.host.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(devices.manager->GetEquipmentsDelegate(), holderListener);
  // Objects handed to deleteLater are destroyed here, while the rig and the frame still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FreqControllerExec, ClosedWhileAConnectRunsTheWizardShowsNothingAndGivesTheHubBack) {
  DeviceRig devices({kinodeProHub()});
  ASSERT_TRUE(devices.WaitForEquipments(1));
  tlcore::comm::EquipmentsManager::IEquipmentsDelegate* holderListener =
      devices.manager->GetEquipmentsDelegate();
  std::vector<tlcore::comm::Equipment*> listed;
  devices.manager->GetEquipments(listed);
  ASSERT_EQ(listed.size(), 1u);
  // The hub's own delegate is remembered as well as the manager's, since both must be back in
  // place after the wizard.
  tlcore::comm::Equipment::IDelegate* bridge = listed[0]->GetDelegate();
  ToolsFrame frame;
  frame.drive([&](QDialog& shown) {
    auto& dialog = static_cast<FreqSwitchDlg&>(shown);
    dialog.show();
    click(dialog.button1());
    click(dialog.connectionPage()->connectButton());
    // The dialog is closed straight after the click, without waiting for a report. Unlike a
    // switch, a running connect does not keep it open.
    dialog.close();
    return dialog.result();
  });
  FreqController controller(nullptr, devices.manager.get(), &devices.holder);
  EXPECT_EQ(controller.Exec(), QDialog::Rejected);
  EXPECT_TRUE(frame.host.boxes.empty()) << frame.host.boxes.size() << " boxes";
  EXPECT_EQ(devices.manager->GetEquipmentsDelegate(), holderListener);
  EXPECT_EQ(listed[0]->GetDelegate(), bridge);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
