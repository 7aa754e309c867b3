// The device picker and the hub Wi-Fi wizard on the suit simulator's hubs, offscreen, with the
// test playing the user through the GUI manager's modal runner: a Kinode Pro hub appearing while
// the picker is open and connected from it; a Tamber hub's Wi-Fi set-up through the wizard.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QTest>

#include "debug_log.h"
#include "hub_rig.h"
#include "list_support.h"
#include "tlbase/process_statics.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tools/candidate_actors_dlg.h"
#include "tools/candidatewizard.h"
#include "tools/otherssidlg.h"
#include "tools/ssid_confirm_dialog.h"
#include "tools/ssid_password_dlg.h"
#include "tools/vt_candidate_actor_list.h"

namespace {

using namespace listtest;
using toolstest::DeviceRig;

// The comma expression runs the registration and then yields true, so the constant exists only to
// get the resources registered during static initialization, before the tests run.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// Qt's wait keeps processing events while it polls, so hub replies and timers go on working. It
// returns as soon as the condition holds, or false after 60000 ms. Callers that ignore the result
// rely on the expectation after it to report a timeout.
bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

// Looks through the whole command history, so a command from before the wizard opened counts too.
// Tests that care about a later stretch take CommandCount first and pass it on as a start index.
bool received(const suitsim::Device& device, const std::string& name) {
  for (const suitsim::HostCommand& c : device.status().commands)
    if (c.name == name) return true;
  return false;
}

// Saves what the widget shows when TK_SHOTS_DIR names a folder (screenshots for people; the tests
// check the numbers themselves).
void shot(QWidget& widget, const char* name) {
  // Unset and empty are treated alike, so a normal run returns here without rendering anything.
  const QString folder = qEnvironmentVariable("TK_SHOTS_DIR");
  if (folder.isEmpty()) return;
  // Pending layout and show events are handled first, so that the grab has the widget's current
  // state.
  QCoreApplication::processEvents();
  widget.grab().save(folder + "/device-list-" + name + ".png");
}

// Adds nothing to the delegate interface. The picker test needs only its address, to recognise the
// delegate that was set before the picker opened.
class NoticeRecorder : public tlcore::EquipmentsManagerExt::IEquipmentsDelegate {};

TEST(DevicePicker, AHubAppearingGetsARowAndItsConnectConnectsIt) {
  DeviceRig devices({});
  ASSERT_TRUE(devices.started);
  NoticeRecorder before;
  devices.holder.SetDelegate(&before);
  ListFrame frame;
  RecordingCaptureLink link;
  bool checked = false;
  // The handler is only handed over here and runs when Exec shows the picker further down. Its
  // return value becomes Exec's result, so -2 (no row came) and -3 (no button in the row) both
  // fail the Rejected expectation and tell which step broke.
  frame.drive([&](QDialog& shown) {
    auto& picker = static_cast<CandidateActorsDlg&>(shown);
    picker.show();
    EXPECT_EQ(picker.windowTitle(), "Equipment list");
    EXPECT_EQ(picker.size(), QSize(370, 235));
    EXPECT_EQ(picker.movie()->state(), QMovie::Running);
    EXPECT_EQ(picker.movieLabel()->geometry(), QRect(9, 180, 45, 45));
    EXPECT_EQ(picker.okButton()->geometry(), QRect(270, 190, 75, 23));
    EXPECT_EQ(picker.List()->topLevelItemCount(), 0);
    // The hub is plugged in while the picker is open.
    devices.simulated.push_back(discoverytest::simulate(toolstest::kinodeProHub()));
    devices.ports.push_back(discoverytest::portOf(*devices.simulated.back()));
    devices.manager->GetSerialportManager()->Notification()->Poll();
    if (!waitUntil([&] { return picker.List()->topLevelItemCount() == 1; })) return -2;
    auto* connectButton =
        qobject_cast<QPushButton*>(picker.List()->itemWidget(picker.List()->topLevelItem(0), 2));
    if (connectButton == nullptr) return -3;
    // Set only once the row and its button were found. The assertion after Exec therefore catches
    // a handler that gave up early as well as one that never ran.
    checked = true;
    shot(picker, "picker");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    // The Connect click hides the picker by itself but does not accept it: the result passed on is
    // still Rejected, which the caller expects from Exec.
    EXPECT_FALSE(picker.isVisible());
    return picker.result();
  });
  {
    // The inner block destroys the picker before the delegate is checked at the end of the test.
    // Constructing it is enough to make its list the holder's delegate, even before Exec.
    CandidateActorsDlg picker(nullptr, {}, &devices.holder, devices.manager.get());
    // The cast converts the list pointer to its delegate base, so that both sides of the
    // comparison have the same pointer type.
    EXPECT_EQ(devices.holder.GetDelegate(),
              static_cast<tlcore::EquipmentsManagerExt::IEquipmentsDelegate*>(picker.List()));
    EXPECT_EQ(picker.Exec(), QDialog::Rejected);
  }
  ASSERT_TRUE(checked);
  // Hiding handed the results back, then the connect started the search.
  EXPECT_EQ(link.changes, (std::vector<bool>{false, true}));
  std::vector<tlcore::comm::Equipment*> listed;
  devices.manager->GetEquipments(listed);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(link.connecting, (std::vector<tlcore::comm::Equipment*>{listed[0]}));
  // The command may reach the simulated hub after the click has returned, so the test waits for it
  // instead of looking once.
  EXPECT_TRUE(devices.simulated[0]->waitFor(
      [](const suitsim::DeviceStatus& s) {
        for (const auto& c : s.commands)
          if (c.name == "lts-connect") return true;
        return false;
      },
      60));
  // With the picker gone, the delegate it displaced is back in place.
  EXPECT_EQ(devices.holder.GetDelegate(), &before);
}

TEST(DevicePicker, OkHidesTheLoadingOverlayAndConnectsNothing) {
  DeviceRig devices({toolstest::kinodeProHub()});
  // The hub is found before the picker is built, so its row is expected at once, without the wait
  // that the previous test needs.
  ASSERT_TRUE(devices.WaitForEquipments(1));
  ListFrame frame;
  RecordingCaptureLink link;
  frame.drive([&](QDialog& shown) {
    auto& picker = static_cast<CandidateActorsDlg&>(shown);
    picker.show();
    EXPECT_EQ(picker.List()->topLevelItemCount(), 1);
    // Puts a loading overlay over the list before OK is clicked. The click has to remove the
    // overlay and leave the list enabled, or the list could not be used afterwards.
    frame.host.gui.showLoading(picker.List(), -1, -1, true);
    QTest::mouseClick(picker.okButton(), Qt::LeftButton);
    EXPECT_EQ(frame.host.gui.loadingOverlay(), nullptr);
    EXPECT_TRUE(picker.List()->isEnabled());
    return picker.result();
  });
  // Discovery has already sent commands to the hub. Counting them here limits the later check to
  // what the picker caused.
  const std::size_t commands = devices.CommandCount(0);
  {
    CandidateActorsDlg picker(nullptr, {}, &devices.holder, devices.manager.get());
    EXPECT_EQ(picker.Exec(), QDialog::Accepted);
  }
  EXPECT_TRUE(link.connecting.empty());
  EXPECT_EQ(link.changes, (std::vector<bool>{false}));
  EXPECT_EQ(devices.Received(0, {"lts-connect", "connect"}, commands).size(), 0u);
  // This test set no delegate before the picker, so null is the state to return to.
  EXPECT_EQ(devices.holder.GetDelegate(), nullptr);
}

// A Tamber hub on a pseudo-terminal under a list that admits it, with this computer's addresses
// and the address the manager keeps given by the test.
struct TamberRig {
  // The serial ports, probed for Tamber hubs.
  static constexpr std::uint32_t kTamberMode = 0x06;
  explicit TamberRig(suitsim::DeviceOptions options = Hub()) : devices({options}, kTamberMode) {
    // The source is static and captures this rig, so it must not outlive it; the destructor puts
    // in one that captures nothing.
    tlcore::comm::internal::TamberHelperImpl::SetLocalAddressSource(
        [this] { return devices.manager->GetNetAddress(); });
    ok = devices.WaitForEquipments(1);
    // The hub was already found when the list becomes the delegate, so Refresh comes last and
    // fills the list from the managers and filter set just before.
    list.SetEquipmentsManagers(&devices.holder, devices.manager.get());
    list.SetFamilyFilter({{1, 2}});
    devices.holder.SetDelegate(&list);
    list.Refresh();
  }
  ~TamberRig() {
    // The destructor body runs before the members are destroyed, so the holder lets go of the list
    // while the list still exists. The two static address hooks are reset as well, so that one
    // test's addresses do not reach the next.
    devices.holder.SetDelegate(nullptr);
    NetAddress::SetLocalAddressProvider({});
    tlcore::comm::internal::TamberHelperImpl::SetLocalAddressSource([] { return NetAddress(); });
  }
  // Static, so that it can serve as the constructor's default argument and a test can change the
  // options, for example add a refusal, before the rig is built.
  static suitsim::DeviceOptions Hub() {
    return discoverytest::deviceOptions(suitsim::DeviceKind::Tamber, "CKH01");
  }
  // This computer has `local` and the manager keeps `kept`.
  void Addresses(std::vector<std::string> local, const NetAddress& kept) {
    NetAddress::SetLocalAddressProvider(
        [kept] { return std::vector<std::string>{kept.GetAddress()}; });
    devices.manager->SetNetAddress(kept);
    NetAddress::SetLocalAddressProvider([local] { return local; });
  }
  QPushButton* Setup() {
    // The set-up button is the item widget in column 3 of the first row; the cast gives null when
    // that cell holds no push button.
    return qobject_cast<QPushButton*>(list.itemWidget(list.topLevelItem(0), 3));
  }
  bool Got(const std::string& name) { return received(*devices.simulated[0], name); }
  // Keeps only the Wi-Fi and host commands from the given index on, so other traffic does not
  // disturb the exact comparisons. Both forms of the set-wifi command are listed, so an unexpected
  // one would show up.
  std::vector<std::string> Sent(std::size_t from) {
    return devices.Received(0, {"set-wifi", "set-wifi-long", "set-host", "wifi-query"}, from);
  }

  ListFrame frame;
  DeviceRig devices;
  bool ok = false;
  vtCandidateActorList list;
};

TEST(HubWifiWizard, WithoutAUsableAddressThereIsNoWizard) {
  const struct {
    const char* what;
    bool configured;
    QString message;
  } cases[] = {
      {"no address", false, "There's no available net address!"},
      {"not this computer's", true,
       "Invalid net address!Please go to settings make sure net address is correct."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own rig, so that the recorded boxes and the kept address start afresh.
    TamberRig rig;
    ASSERT_TRUE(rig.ok);
    ASSERT_EQ(rig.list.topLevelItemCount(), 1);
    if (c.configured) rig.Addresses({"10.1.2.3"}, NetAddress("10.9.9.9", 7009));
    ASSERT_NE(rig.Setup(), nullptr);
    QTest::mouseClick(rig.Setup(), Qt::LeftButton);
    // The refusal comes as a message box alone: no dialog was run and no wizard is left open.
    EXPECT_EQ(rig.frame.host.dialogRuns, 0);
    ASSERT_EQ(rig.frame.host.boxes.size(), 1u);
    EXPECT_EQ(rig.frame.host.boxes[0].text, c.message);
    EXPECT_EQ(rig.frame.host.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(rig.list.OpenWizard(), nullptr);
  }
}

// Walks to page 2 and waits for the routers; false when they did not come.
bool routersShown(candidatewizard& wizard) {
  wizard.show();
  if (wizard.Page() != 1 || !wizard.infoLabel()->isVisible()) return false;
  QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
  if (wizard.Page() != 2) return false;
  // The buttons wait for the routers.
  const bool heldBack = !wizard.backButton()->isEnabled() &&
                        !wizard.manualInputButton()->isEnabled() &&
                        !wizard.skipButton()->isEnabled();
  // The button states above were read before this wait processes events, so they show the page as
  // it was right after Next. The enabled Skip button is the sign that the scan has ended.
  const bool arrived = waitUntil([&] { return wizard.skipButton()->isEnabled(); });
  return heldBack && arrived && wizard.RouterList()->topLevelItemCount() == 3;
}

int finish(QDialog& shown) {
  // The cast is checked because this handler is queued for whichever dialog comes after the
  // others. A different dialog gives -1 instead of being used as the wrong type.
  auto* dialog = qobject_cast<SSIDConfirmDialog*>(&shown);
  if (dialog == nullptr) return -1;
  dialog->show();
  shot(*dialog, "finish");
  QTest::mouseClick(dialog->finishButton(), Qt::LeftButton);
  return dialog->result();
}

TEST(HubWifiWizard, AnOpenRouterIsSentAndTheWizardFinishes) {
  TamberRig rig;
  ASSERT_TRUE(rig.ok);
  rig.Addresses({"10.1.2.3"}, NetAddress("10.1.2.3", 7009));
  toolstest::DebugLog log;
  // Counted before the wizard opens, so the router report asked for during the scan is part of the
  // expected sequence.
  const std::size_t from = rig.devices.CommandCount(0);
  bool walked = false;
  bool closed = false;
  rig.frame.drive([&](QDialog& shown) {
    auto& wizard = static_cast<candidatewizard&>(shown);
    EXPECT_EQ(wizard.infoLabel()->text(), "10.1.2.3:7009");
    EXPECT_EQ(wizard.size(), QSize(470, 336));
    wizard.show();
    shot(wizard, "wizard-page1");
    if (!routersShown(wizard)) return -2;
    vtCandidateActorList* routers = wizard.RouterList();
    EXPECT_EQ(routers->topLevelItem(0)->text(0), "guest");
    EXPECT_EQ(routers->topLevelItem(1)->text(0), "studio");
    // The hub's own router is marked once its report came.
    waitUntil([&] { return routers->topLevelItem(1)->text(2) == "Current"; });
    EXPECT_EQ(routers->topLevelItem(1)->text(2), "Current");
    shot(wizard, "wizard-page2");
    walked = true;
    // Emitting the signal stands for the user's click on row 0. That router is open, so no
    // password dialog comes between and the commands go out directly.
    emit routers->itemClicked(routers->topLevelItem(0), 0);
    closed = waitUntil([&] { return !wizard.isVisible(); });
    return wizard.result();
  });
  // Handlers are used in the order they are queued: the first takes the wizard, this one the
  // finish dialog that follows it. Both must be queued before the click on the set-up button.
  rig.frame.drive(finish);
  ASSERT_NE(rig.Setup(), nullptr);
  // The click returns only when the dialogs have ended, so the flags set in the handlers can be
  // checked right after it.
  QTest::mouseClick(rig.Setup(), Qt::LeftButton);
  EXPECT_TRUE(walked);
  EXPECT_TRUE(closed);
  EXPECT_EQ(rig.frame.host.dialogRuns, 2);
  const std::vector<std::string> sent = rig.Sent(from);
  // The scan's router report, then the router, this computer and the router again.
  const std::vector<std::string> expected{"wifi-query", "set-wifi", "set-host", "wifi-query"};
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(rig.frame.host.boxes.empty());
  EXPECT_EQ(rig.list.OpenWizard(), nullptr);
  // The hub's results came back to the list.
  QVector<tlcore::EquipmentExt*> extensions;
  rig.devices.holder.GetEquipments(extensions);
  ASSERT_EQ(extensions.size(), 1);
  EXPECT_EQ(extensions[0]->GetDelegate(), static_cast<tlcore::EquipmentExt::IDelegate*>(&rig.list));
  EXPECT_FALSE(log.Lines().join("\n").contains("secret-word"));
}

TEST(HubWifiWizard, TheHubRefusingTheHostAddressKeepsTheWizard) {
  suitsim::DeviceOptions hub = TamberRig::Hub();
  suitsim::FaultRule refuse;
  refuse.kind = suitsim::FaultRule::Refuse;
  refuse.command = "set-host";
  // The rule goes into the options before the rig is built. Only set-host is refused, so set-wifi
  // still gets through and the set-up breaks off at its second step.
  hub.faults = {refuse};
  TamberRig rig(hub);
  ASSERT_TRUE(rig.ok);
  rig.Addresses({"10.1.2.3"}, NetAddress("10.1.2.3", 7009));
  bool stayed = false;
  rig.frame.drive([&](QDialog& shown) {
    auto& wizard = static_cast<candidatewizard&>(shown);
    if (!routersShown(wizard)) return -2;
    emit wizard.RouterList()->itemClicked(wizard.RouterList()->topLevelItem(0), 0);
    if (!waitUntil([&] { return !rig.frame.host.boxes.empty(); })) return -3;
    // Read before the handler closes the wizard itself; afterwards it would no longer tell whether
    // the wizard survived the error.
    stayed = wizard.isVisible();
    wizard.close();
    return wizard.result();
  });
  QTest::mouseClick(rig.Setup(), Qt::LeftButton);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(rig.frame.host.boxes.size(), 1u);
  EXPECT_EQ(rig.frame.host.boxes[0].text, "Setup Error.");
  // Only the wizard ran, so the finish dialog did not appear after the error.
  EXPECT_EQ(rig.frame.host.dialogRuns, 1);
}

TEST(HubWifiWizard, SkipOnlyPointsTheHubAtThisComputer) {
  TamberRig rig;
  ASSERT_TRUE(rig.ok);
  rig.Addresses({"10.1.2.3"}, NetAddress("10.1.2.3", 7009));
  std::size_t from = 0;
  rig.frame.drive([&](QDialog& shown) {
    auto& wizard = static_cast<candidatewizard&>(shown);
    if (!routersShown(wizard)) return -2;
    // The scan's own wifi-query has to arrive before the count is taken. Otherwise it could land
    // after that index and be mistaken for a result of Skip.
    waitUntil([&] { return rig.Got("wifi-query"); });
    from = rig.devices.CommandCount(0);
    QTest::mouseClick(wizard.skipButton(), Qt::LeftButton);
    // Skip is disabled as soon as it is clicked, so a second click cannot start another round
    // while the first is under way.
    EXPECT_FALSE(wizard.skipButton()->isEnabled());
    waitUntil([&] { return !wizard.isVisible(); });
    return wizard.result();
  });
  rig.frame.drive(finish);
  QTest::mouseClick(rig.Setup(), Qt::LeftButton);
  EXPECT_EQ(rig.frame.host.dialogRuns, 2);
  // Neither set-wifi nor a closing wifi-query is sent: the hub keeps its router and only learns
  // the host address.
  EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"set-host"}));
}

TEST(HubWifiWizard, ManualInputSendsTheTypedRouter) {
  TamberRig rig;
  ASSERT_TRUE(rig.ok);
  rig.Addresses({"10.1.2.3"}, NetAddress("10.1.2.3", 7009));
  // Created before the wizard opens, so that the log covers everything done with the typed
  // password.
  toolstest::DebugLog log;
  std::size_t from = 0;
  rig.frame.drive([&](QDialog& shown) {
    auto& wizard = static_cast<candidatewizard&>(shown);
    if (!routersShown(wizard)) return -2;
    waitUntil([&] { return rig.Got("wifi-query"); });
    from = rig.devices.CommandCount(0);
    QTest::mouseClick(wizard.manualInputButton(), Qt::LeftButton);
    waitUntil([&] { return !wizard.isVisible(); });
    return wizard.result();
  });
  // Takes the second dialog, where the router is typed in. With the wizard and the finish dialog
  // that makes the three runs counted below.
  rig.frame.drive([&](QDialog& shown) {
    auto& manual = static_cast<otherssidlg&>(shown);
    manual.show();
    QTest::keyClicks(manual.ssidLineEdit(), "backstage");
    QTest::keyClicks(manual.passwordLineEdit(), "typed-secret");
    shot(manual, "manual-input");
    QTest::mouseClick(manual.okButton(), Qt::LeftButton);
    return manual.result();
  });
  rig.frame.drive(finish);
  QTest::mouseClick(rig.Setup(), Qt::LeftButton);
  EXPECT_EQ(rig.frame.host.dialogRuns, 3);
  // The same steps as for a listed open router. The scan's query is absent because the count was
  // taken after it.
  EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"set-wifi", "set-host", "wifi-query"}));
  EXPECT_FALSE(log.Lines().join("\n").contains("typed-secret"));
}

TEST(HubWifiWizard, LosingTheHubClosesThePasswordDialogAndTheWizard) {
  TamberRig rig;
  ASSERT_TRUE(rig.ok);
  rig.Addresses({"10.1.2.3"}, NetAddress("10.1.2.3", 7009));
  bool passwordClosed = false;
  bool wizardClosed = false;
  rig.frame.drive([&](QDialog& shown) {
    auto& wizard = static_cast<candidatewizard&>(shown);
    if (!routersShown(wizard)) return -2;
    // "studio" is secured: the password dialog comes.
    emit wizard.RouterList()->itemClicked(wizard.RouterList()->topLevelItem(1), 0);
    // Can be read without waiting, because the emit above returns only after the password dialog
    // has ended, and the loss of the hub should have closed the wizard by then.
    wizardClosed = !wizard.isVisible();
    return wizard.result();
  });
  rig.frame.drive([&](QDialog& shown) {
    auto& password = static_cast<SSIDPasswordDlg&>(shown);
    password.show();
    QTest::keyClicks(password.lineEdit(), "typed-secret");
    shot(password, "password");
    // The hub goes away while the password dialog is open on top of the wizard, so both have to
    // close without any user action.
    rig.devices.Unplug(0);
    passwordClosed = waitUntil([&] { return !password.isVisible(); });
    return password.result();
  });
  QTest::mouseClick(rig.Setup(), Qt::LeftButton);
  EXPECT_TRUE(passwordClosed);
  EXPECT_TRUE(wizardClosed);
  EXPECT_EQ(rig.list.topLevelItemCount(), 0);
  EXPECT_EQ(rig.list.OpenWizard(), nullptr);
  ASSERT_FALSE(rig.frame.host.statusMessages.empty());
  // Only the fixed start and end of the message are compared; the text between the brackets is
  // left open.
  EXPECT_TRUE(rig.frame.host.statusMessages.back().text.startsWith("Kinode("));
  EXPECT_TRUE(rig.frame.host.statusMessages.back().text.endsWith(") is Lost!"));
  EXPECT_TRUE(rig.frame.host.boxes.empty());
  // Objects given to deleteLater wait for an event loop. Sending the deferred deletes here
  // destroys them while the rig they may refer to is still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
