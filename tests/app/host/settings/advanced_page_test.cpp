// The Advanced page: the contact optimisation level it shows, stores and hands to the solver, the
// hidden finger constraint (inverted, heard by the solver in expert mode only, stored on every
// apply) and the hidden gyro row, which without entries changes nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/settings_advanced.h"
#include "settings_fixture.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using settingstest::control;
using Calls = std::vector<std::string>;

// Each test prepares a frame, builds the page on its own or opens the whole settings dialog,
// applies it, and then compares the calls that reached the recording backend with the values left
// in the application's settings. Values the page is meant to find are stored before it is built,
// and the count of calls is usually taken before it too, so that pageCalls leaves out what the
// frame's start recorded. The expert flag given to the page decides whether the finger constraint
// is read from the store and sent.
const char kLevel[] = "Settings/Advanced/contactOptLevel";
const char kFinger[] = "Settings/Advanced/fingerConstrain";
const char kGyro[] = "Settings/Advanced/gyroType";

// The calls the page made, after the frame's own start.
Calls pageCalls(HostFrame& frame, std::size_t before) {
  // The copy starts at index `before`: with 5 calls counted earlier and 6 now, it holds just the
  // sixth. The backend's list must not be cleared in between, or the start would lie past the end.
  const Calls& all = frame.backend().calls;
  return Calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
}

TEST(AdvancedPage, ItsForm) {
  HostFrame frame;
  for (bool expert : {false, true}) {
    SettingsAdvanced page(expert);
    EXPECT_EQ(page.title(), "Advanced");
    auto* level = control<QComboBox>(page, "optLevel");
    // Stops the test on any other count, because the loop below reads the entries 0 to 10 by
    // index.
    ASSERT_EQ(level->count(), 11);
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(level->itemText(i), QString::number(i));
      EXPECT_EQ(level->itemData(i).toInt(), i);
    }
    EXPECT_TRUE(level->isEnabled());
    auto* finger = control<QCheckBox>(page, "fingerConstrain");
    EXPECT_EQ(finger->text(), " More Finger DoFs ");
    EXPECT_TRUE(finger->isHidden());
    // Expert mode enables the box without showing it; it is hidden in both modes.
    EXPECT_EQ(finger->isEnabled(), expert);
    EXPECT_TRUE(control<QLabel>(page, "gyroLabel")->isHidden());
    EXPECT_TRUE(control<QComboBox>(page, "gyroComBox")->isHidden());
    EXPECT_EQ(control<QComboBox>(page, "gyroComBox")->count(), 0);
  }
}

TEST(AdvancedPage, WithNothingStored) {
  for (bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "expert" : "user");
    HostFrame frame;
    const std::size_t before = frame.backend().calls.size();
    SettingsAdvanced page(expert);
    EXPECT_EQ(control<QComboBox>(page, "optLevel")->currentText(), "2");
    EXPECT_FALSE(control<QCheckBox>(page, "fingerConstrain")->isChecked());
    EXPECT_TRUE(page.apply());
    // The unchecked box stands for a constraint of true, hence the 1. User mode stores the same
    // true below but sends nothing.
    EXPECT_EQ(pageCalls(frame, before), expert ? Calls{"enableGameModeForFingers 1"} : Calls{});
    const VTSettings& store = *frame.app()->settings();
    // The 2 on show is a default: an unchanged level is not written, while the finger constraint
    // is written even when untouched.
    EXPECT_FALSE(store.contains(kLevel));
    EXPECT_EQ(store.value(kFinger), QVariant(true));
  }
}

TEST(AdvancedPage, AChosenLevelIsStoredAndSent) {
  HostFrame frame;
  const std::size_t before = frame.backend().calls.size();
  SettingsAdvanced page(false);
  settingstest::choose(control<QComboBox>(page, "optLevel"), "0");
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(pageCalls(frame, before), Calls{"setFeetContactOptimizationLevel 0"});
  EXPECT_EQ(frame.app()->settings()->value(kLevel).toInt(), 0);
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(pageCalls(frame, before).size(), 1u) << "applied once, unchanged since";
}

TEST(AdvancedPage, AStoredLevelOutsideTheListIsNotShownAndBecomesZero) {
  HostFrame frame;
  // One past the last entry, 10, so no entry matches and the index is -1. Applying then yields 0,
  // which differs from 11 and is therefore sent and stored.
  frame.app()->settings()->setValue(kLevel, 11);
  const std::size_t before = frame.backend().calls.size();
  SettingsAdvanced page(false);
  EXPECT_EQ(control<QComboBox>(page, "optLevel")->currentIndex(), -1);
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(pageCalls(frame, before), Calls{"setFeetContactOptimizationLevel 0"});
  EXPECT_EQ(frame.app()->settings()->value(kLevel).toInt(), 0);
}

TEST(AdvancedPage, AStoredFingerConstraintHoldsInExpertModeOnly) {
  {
    HostFrame frame;
    frame.app()->settings()->setValue(kFinger, false);
    const std::size_t before = frame.backend().calls.size();
    SettingsAdvanced page(true);
    EXPECT_TRUE(control<QCheckBox>(page, "fingerConstrain")->isChecked()) << "inverted";
    for (int press = 0; press < 3; ++press) EXPECT_TRUE(page.apply());
    // Three applies give three calls: unlike the level, this value is not compared with the last
    // one sent.
    EXPECT_EQ(pageCalls(frame, before), Calls(3, "enableGameModeForFingers 0"));
    EXPECT_EQ(frame.app()->settings()->value(kFinger), QVariant(false));
  }
  {
    HostFrame frame;
    frame.app()->settings()->setValue(kFinger, false);
    const std::size_t before = frame.backend().calls.size();
    SettingsAdvanced page(false);
    EXPECT_FALSE(control<QCheckBox>(page, "fingerConstrain")->isChecked());
    EXPECT_TRUE(page.apply());
    EXPECT_TRUE(pageCalls(frame, before).empty());
    // In user mode the box ignores the stored false and stays unchecked, so applying writes true
    // over it.
    EXPECT_EQ(frame.app()->settings()->value(kFinger), QVariant(true));
  }
}

// The gyro row offers nothing: "OK" leaves the stored gyro type, absent or not, and reconnects no
// hub.
TEST(AdvancedPage, OkLeavesTheGyroTypeAlone) {
  // The invalid QVariant stands for an absent key. Reading a missing key gives an invalid QVariant
  // as well, so one comparison serves all three cases.
  for (const QVariant& stored : {QVariant(), QVariant(1), QVariant(5)}) {
    HostFrame frame;
    frame.backend().address = {"192.0.2.10", 7009};
    frame.backend().localAddresses = QStringList{"192.0.2.10"};
    if (stored.isValid()) frame.app()->settings()->setValue(kGyro, stored);
    const int result = settingstest::openSettings(frame, settingstest::clickOk);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(frame.app()->settings()->value(kGyro), stored);
    for (const std::string& call : frame.backend().calls) EXPECT_NE(call, "reconnectHubActors");
  }
}

// Were the row ever to offer gyro types, a new choice is stored and the hubs reconnect to take it.
TEST(AdvancedPage, AGyroTypeChosenFromAFilledRowIsStoredAndTheHubsReconnect) {
  HostFrame frame;
  const std::size_t before = frame.backend().calls.size();
  SettingsAdvanced page(false);
  auto* gyro = control<QComboBox>(page, "gyroComBox");
  // The first item added to an empty combo box becomes the current one, so "two" is chosen without
  // a further step. Its value 2 counts as unchanged although the key is absent.
  gyro->addItem("two", 2);
  gyro->addItem("three", 3);
  EXPECT_TRUE(page.apply());
  EXPECT_TRUE(pageCalls(frame, before).empty()) << "the stored type, 2, is chosen";
  EXPECT_FALSE(frame.app()->settings()->contains(kGyro));
  // Index 1 is "three" with the value 3, which differs from 2 and so triggers both the store and
  // the reconnect.
  gyro->setCurrentIndex(1);
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(pageCalls(frame, before), Calls{"reconnectHubActors"});
  EXPECT_EQ(frame.app()->settings()->value(kGyro).toInt(), 3);
}

}  // namespace
