// The General page over the device layer's own address rules, with this computer's addresses
// given by the test: what it shows, the check when it is shown, and what "OK" stores and hands
// over.
#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "host/main_window.h"
#include "host/solver_backend.h"
#include "host/vt_status_bar.h"
#include "settings_fixture.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlsdk/module_table.h"

namespace {

using settingstest::clickCancel;
using settingstest::clickOk;
using settingstest::control;
using settingstest::openSettings;

// Each test calls the fixture's start, drives the settings dialog from a callback handed to
// openSettings, and then checks message boxes, status text, stored values and address calls. The
// backend records what the page asks for and lets a real SolverBackend decide the outcome, so a
// request and its result can be checked apart. The local addresses come from a provider set
// through a static function, which the fixture replaces as needed and resets at the end. Because
// start clears the recorded calls and notes the status text last, the checks see the test's own
// steps.
const QString kInvalidAddress =
    "IP address is not valid! Please find a valid IP address and try again!";
const QString kNoAddress = "There's no available net address!Please check your network settings.";

// The frame's other calls recorded; the address calls go to the device layer's rules (an
// equipments manager of its own that never starts) through the application's backend.
class DeviceLayerAddress : public hosttest::RecordingBackend {
 public:
  DeviceLayerAddress() : layer_(QString(), &equipments_) {}

  // Answered by the device layer without passing through the recorder, so reading the address
  // leaves no entry among the calls.
  LocalNetAddress netAddress() const override { return layer_.netAddress(); }
  int setNetAddress(const QString& address, std::uint16_t port) override {
    // Recorded first, exactly as asked, whatever the device layer then makes of it; the result
    // returned is the layer's. An entry therefore shows the request and not the address that was
    // finally taken.
    RecordingBackend::setNetAddress(address, port);
    return layer_.setNetAddress(address, port);
  }
  bool isLocalAddress(const QString& address) const override {
    return layer_.isLocalAddress(address);
  }

 private:
  // Declared before layer_, which is given a pointer to it: members are built in order of
  // declaration and destroyed in reverse, so the manager outlives its user.
  tlcore::comm::EquipmentsManager equipments_{tlcore::comm::internal::ListExtraPorts};
  SolverBackend layer_;
};

// This computer's addresses, as the test gives them, for the life of the fixture.
class GeneralPage : public testing::Test {
 protected:
  void SetUp() override { ckdouble::Reset(); }
  void TearDown() override {
    // The provider is not tied to the fixture's lifetime, so it is reset here; otherwise this
    // test's addresses would carry over to the next.
    NetAddress::SetLocalAddressProvider(nullptr);
    // The address goes to the device layer alone: the solving library hears nothing of it.
    EXPECT_TRUE(ckdouble::CallNames().empty());
  }

  // Starts the frame with these local addresses and the device layer on `address`.
  void start(std::vector<std::string> locals, const QString& address, std::uint16_t port,
             bool wifi = true) {
    frame_ = std::make_unique<hosttest::HostFrame>(true, tlsdk::standardModuleTable(),
                                                   std::make_unique<DeviceLayerAddress>());
    if (!wifi) frame_->app()->settings()->setValue("Settings/General/EnableWifi", false);
    // Must be set before putDeviceLayerOn, which ends by installing a provider made from locals_.
    locals_ = std::move(locals);
    putDeviceLayerOn(address, port);
    // putDeviceLayerOn goes through the recording setNetAddress, so its own entry has to be
    // dropped before the test begins.
    backend().calls.clear();
    idleStatus_ = status();
  }

  // The device layer takes an address whatever this computer's addresses are now: the address
  // was this computer's when it took it (or, for no address, there was none to choose).
  void putDeviceLayerOn(const QString& address, std::uint16_t port) {
    std::vector<std::string> then;
    if (!address.isEmpty()) then.push_back(address.toStdString());
    NetAddress::SetLocalAddressProvider([then] { return then; });
    backend().setNetAddress(address, port);
    NetAddress::SetLocalAddressProvider([locals = locals_] { return locals; });
  }

  hosttest::HostFrame& frame() { return *frame_; }
  hosttest::RecordingBackend& backend() { return frame_->backend(); }
  // Needs a VTStatusBar among the window's children, as the found pointer is used at once.
  QString status() const { return frame_->window()->findChild<VTStatusBar*>()->currentText(); }
  QString stored(const char* key) const { return frame_->app()->settings()->value(key).toString(); }
  std::vector<std::string> addressCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : frame_->backend().calls) {
      // A backward search from position 0 can match only at the very start, so this is a test for
      // the prefix.
      if (call.rfind("setNetAddress", 0) == 0) calls.push_back(call);
    }
    return calls;
  }

  std::unique_ptr<hosttest::HostFrame> frame_;
  std::vector<std::string> locals_;
  // The status bar's text before the test's steps.
  QString idleStatus_;
};

TEST_F(GeneralPage, ShowsTheDeviceLayersAddressNotTheStoredOne) {
  start({"192.0.2.10"}, "192.0.2.10", 7010);
  frame().app()->settings()->setValue("Settings/General/KinodeHostAddress", "192.0.2.77");
  frame().app()->settings()->setValue("Settings/General/KinodeHostPort", "7777");
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address")->text(), "192.0.2.10");
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Port")->text(), "7010");
    clickCancel(dialog);
  });
  EXPECT_TRUE(addressCalls().empty()) << "a usable address is left alone";
  EXPECT_EQ(status(), idleStatus_);
}

TEST_F(GeneralPage, WithWifiOffShowingChangesNothingAndOkOnlyStores) {
  // The address is not a local one. With wifi on, showing the page would replace it, as
  // AForeignAddressIsReplacedOnShow checks.
  start({"192.0.2.10"}, "198.51.100.1", 7009, false);
  const int result = openSettings(frame(), [](VTSettingsDlg& dialog) {
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address")->text(), "198.51.100.1");
    control<QLineEdit>(dialog, "lineEdit_Address")->setText("127.0.0.1");
    control<QLineEdit>(dialog, "lineEdit_Port")->setText("port");
    clickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(addressCalls().empty());
  EXPECT_EQ(backend().netAddress().address, "198.51.100.1");
  EXPECT_TRUE(settingstest::messages(frame()).isEmpty());
  EXPECT_EQ(status(), idleStatus_);
  EXPECT_EQ(stored("Settings/General/KinodeHostAddress"), "127.0.0.1");
  EXPECT_EQ(stored("Settings/General/KinodeHostPort"), "port");
}

TEST_F(GeneralPage, LoopbackIsRefusedYetStored) {
  start({"192.0.2.10"}, "192.0.2.10", 7009);
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    control<QLineEdit>(dialog, "lineEdit_Address")->setText("127.0.0.1");
    clickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The refused OK leaves the dialog open, so the callback has to close it itself.
    clickCancel(dialog);
  });
  EXPECT_EQ(settingstest::messages(frame()), QStringList{kInvalidAddress});
  EXPECT_EQ(settingstest::messageBoxes(frame()).front().title, "Error");
  EXPECT_TRUE(addressCalls().empty());
  // The typed text is stored on OK in spite of the refusal, and Cancel does not take it back.
  EXPECT_EQ(stored("Settings/General/KinodeHostAddress"), "127.0.0.1");
  EXPECT_EQ(stored("Settings/General/KinodeHostPort"), "7009");
  EXPECT_EQ(backend().netAddress().address, "192.0.2.10");
}

TEST_F(GeneralPage, AnAddressWithBlanksIsStoredAsTypedAndHandedOverTrimmed) {
  // Both addresses are local, so the device layer can accept the move from one to the other.
  start({"192.0.2.10", "192.0.2.11"}, "192.0.2.10", 7009);
  const int result = openSettings(frame(), [](VTSettingsDlg& dialog) {
    control<QLineEdit>(dialog, "lineEdit_Address")->setText("  192.0.2.11 ");
    control<QLineEdit>(dialog, "lineEdit_Port")->setText("7011");
    clickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(stored("Settings/General/KinodeHostAddress"), "  192.0.2.11 ");
  EXPECT_EQ(addressCalls(), std::vector<std::string>{"setNetAddress 192.0.2.11:7011"});
  EXPECT_EQ(backend().netAddress().address, "192.0.2.11");
  EXPECT_EQ(backend().netAddress().port, 7011);
  EXPECT_EQ(status(), "Net address changed!");
}

TEST_F(GeneralPage, APortOfLettersIsHandedOverAsZeroAndStoredAsTyped) {
  start({"192.0.2.10"}, "192.0.2.10", 7009);
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    control<QLineEdit>(dialog, "lineEdit_Port")->setText("seven");
    clickOk(dialog);
  });
  // Text that is no number is handed over as port 0. The entry shows the request alone; the port
  // the layer settles on is not checked here.
  EXPECT_EQ(addressCalls(), std::vector<std::string>{"setNetAddress 192.0.2.10:0"});
  EXPECT_EQ(stored("Settings/General/KinodeHostPort"), "seven");
}

TEST_F(GeneralPage, WithoutAnAddressTheDeviceLayerChoosesOneOnShow) {
  start({"192.0.2.10"}, "", 7009);
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address")->text(), "192.0.2.10");
    clickCancel(dialog);
  });
  // Nothing before the colon: an empty address asks the layer to choose, and it picks 192.0.2.10.
  // The port it already had is passed along.
  EXPECT_EQ(addressCalls(), std::vector<std::string>{"setNetAddress :7009"});
  EXPECT_EQ(status(), "A new net address is configed!");
  EXPECT_EQ(backend().netAddress().address, "192.0.2.10") << "kept after Cancel";
}

TEST_F(GeneralPage, AForeignAddressIsReplacedOnShow) {
  start({"192.0.2.10"}, "198.51.100.1", 7009);
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address")->text(), "192.0.2.10");
    clickCancel(dialog);
  });
  EXPECT_EQ(status(), "Net address changed!");
  EXPECT_EQ(backend().netAddress().address, "192.0.2.10");
}

TEST_F(GeneralPage, NoAddressAtAllIsWarnedAndRefused) {
  start({}, "", 7009);
  openSettings(frame(), [](VTSettingsDlg& dialog) {
    EXPECT_TRUE(control<QLineEdit>(dialog, "lineEdit_Address")->text().isEmpty());
    clickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    clickCancel(dialog);
  });
  // Two boxes in order: the warning comes from showing the page, the refusal from OK with the
  // field still empty.
  EXPECT_EQ(settingstest::messages(frame()), (QStringList{kNoAddress, kInvalidAddress}));
  EXPECT_EQ(settingstest::messageBoxes(frame()).front().title, "Warning");
}

// Each return to the page checks again.
TEST_F(GeneralPage, EveryShowOfThePageChecks) {
  start({"192.0.2.10"}, "192.0.2.10", 7009);
  openSettings(frame(), [this](VTSettingsDlg& dialog) {
    settingstest::selectSection(dialog, "Advanced");
    // The layer's address is changed while another page is on show, so only the return to General
    // can notice it.
    putDeviceLayerOn("198.51.100.1", 7009);
    backend().calls.clear();
    settingstest::selectSection(dialog, "General");
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address")->text(), "192.0.2.10");
    clickCancel(dialog);
  });
  EXPECT_EQ(addressCalls(), std::vector<std::string>{"setNetAddress :7009"});
}

}  // namespace
