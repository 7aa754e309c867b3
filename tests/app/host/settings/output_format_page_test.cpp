// The Output Format page against a recording stand-in of the output settings: what its lists
// offer and show, and that "OK" stores and sends exactly the values that changed.
#include <QCheckBox>
#include <QComboBox>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/settings_output_format.h"
#include "settings_fixture.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using settingstest::choose;
using settingstest::control;
using Calls = std::vector<std::string>;

// The tests build the page directly, without the dialog, change its controls by name, apply it,
// and compare the backend calls and the stored keys with what was changed. The fixture owns the
// frame, so settings and backend exist before a page is built, and values to be found must be
// stored before that point too. Entries are compared as "text=value" strings, which checks
// wording, value and order at once: the second ratio gives "1/2=2".
QStringList entries(QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) {
    texts << QStringLiteral("%1=%2").arg(list->itemText(i)).arg(list->itemData(i).toInt());
  }
  return texts;
}

QStringList storedKeys(const HostFrame& frame) {
  VTSettings& store = *frame.app()->settings();
  // The settings object belongs to the application, so the group must be closed again; left open,
  // it would prefix the keys of later reads and writes.
  store.beginGroup("Settings/OutputFormat");
  QStringList keys = store.childKeys();
  store.endGroup();
  // Sorted so that the expected lists can be written alphabetically, whatever order the keys were
  // stored in.
  keys.sort();
  return keys;
}

class OutputFormatPage : public testing::Test {
 protected:
  // The calls the page made.
  Calls calls() {
    const Calls& all = frame_.backend().calls;
    return Calls(all.begin() + static_cast<std::ptrdiff_t>(before_), all.end());
  }

  HostFrame frame_;
  // Declared after frame_, because its initialiser reads the frame's calls: it holds the count at
  // the end of the frame's start.
  std::size_t before_ = frame_.backend().calls.size();
};

TEST_F(OutputFormatPage, ItsListsAndTheDefaultsTheyShow) {
  SettingsOutputFormat page;
  EXPECT_EQ(page.title(), "Output Format");
  EXPECT_EQ(entries(control<QComboBox>(page, "mFreq")),
            (QStringList{"1=1", "1/2=2", "1/4=4", "1/8=8"}));
  EXPECT_EQ(entries(control<QComboBox>(page, "mRotation")),
            (QStringList{"XZY=0", "YXZ=1", "XYZ=2", "YZX=3", "ZXY=4", "ZYX=5"}));
  // The values do not follow the positions: "BVH local" is fourth with 4 and "BVH global" fifth
  // with 3. The index cannot stand in for the value here.
  EXPECT_EQ(entries(control<QComboBox>(page, "mCalcQuaternion")),
            (QStringList{"Sensor global=0", "Bone global=1", "Bone local=2", "BVH local=4",
                         "BVH global=3"}));
  for (const char* name : {"mCalcAcc", "mGyro"}) {
    EXPECT_EQ(entries(control<QComboBox>(page, name)),
              (QStringList{"Sensor local=0", "Sensor global=1"}));
  }
  const struct {
    const char* list;
    const char* shown;
  } defaults[] = {{"mFreq", "1"},
                  {"mRotation", "YXZ"},
                  {"mCalcQuaternion", "Sensor global"},
                  {"mCalcAcc", "Sensor local"},
                  {"mGyro", "Sensor local"}};
  for (const auto& shown : defaults) {
    EXPECT_EQ(control<QComboBox>(page, shown.list)->currentText(), shown.shown) << shown.list;
  }
  EXPECT_TRUE(control<QCheckBox>(page, "mDisplacementCheck")->isChecked());
  EXPECT_FALSE(control<QCheckBox>(page, "mReferenceCheck")->isChecked());
}

TEST_F(OutputFormatPage, NothingChangedStoresAndSendsNothing) {
  frame_.app()->settings()->setValue("Settings/OutputFormat/Rotation", 5);
  SettingsOutputFormat page;
  EXPECT_EQ(control<QComboBox>(page, "mRotation")->currentText(), "ZYX");
  EXPECT_TRUE(page.apply());
  EXPECT_TRUE(calls().empty());
  // The key written by the test is still the only one: defaults that are merely shown are not
  // stored.
  EXPECT_EQ(storedKeys(frame_), QStringList{"Rotation"});
}

TEST_F(OutputFormatPage, OnlyDisplacementChangedStoresTheWholeBvhFormat) {
  SettingsOutputFormat page;
  control<QCheckBox>(page, "mDisplacementCheck")->setChecked(false);
  EXPECT_TRUE(page.apply());
  // The first number is the displacement, 0 for unchecked, and the second the rotation, 1 for the
  // default YXZ. Both travel in one call, so both are stored although the rotation was not
  // touched.
  EXPECT_EQ(calls(), Calls{"setBvhDataFormat 0 1"});
  EXPECT_EQ(storedKeys(frame_), (QStringList{"Displacement", "Rotation"}));
  EXPECT_EQ(frame_.app()->settings()->value("Settings/OutputFormat/Rotation").toInt(), 1);
  EXPECT_FALSE(frame_.app()->settings()->value("Settings/OutputFormat/Displacement").toBool());
}

TEST_F(OutputFormatPage, QuaternionFramesStoreTheirOwnValues) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"BVH global", 3}, {"BVH local", 4}, {"Bone local", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The frame is shared by the three cases, so the group is emptied to let each page start from
    // "Sensor global", and the count of calls is taken anew to leave out the previous case.
    frame_.app()->settings()->remove("Settings/OutputFormat");
    before_ = frame_.backend().calls.size();
    SettingsOutputFormat page;
    choose(control<QComboBox>(page, "mCalcQuaternion"), c.text);
    EXPECT_TRUE(page.apply());
    EXPECT_EQ(calls(), Calls{"setCalculatedQuaternionDataType " + std::to_string(c.value)});
    EXPECT_EQ(frame_.app()->settings()->value("Settings/OutputFormat/CalcQuaternion").toInt(),
              c.value);
  }
}

TEST_F(OutputFormatPage, AStoredRatioTheListLacksShowsNothingAndBecomesZero) {
  // The list holds 1, 2, 4 and 8, so 3 selects no entry. Applying with no entry chosen yields 0,
  // which differs from the stored 3 and counts as a change.
  frame_.app()->settings()->setValue("Settings/OutputFormat/Freq", 3);
  SettingsOutputFormat page;
  EXPECT_EQ(control<QComboBox>(page, "mFreq")->currentIndex(), -1);
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(calls(), Calls{"setDataOutputFrequencyRatio 0"});
  EXPECT_EQ(frame_.app()->settings()->value("Settings/OutputFormat/Freq").toInt(), 0);
}

TEST_F(OutputFormatPage, EveryChangeInItsOrderAndOnlyOnce) {
  SettingsOutputFormat page;
  choose(control<QComboBox>(page, "mFreq"), "1/8");
  choose(control<QComboBox>(page, "mRotation"), "XYZ");
  control<QCheckBox>(page, "mReferenceCheck")->setChecked(true);
  choose(control<QComboBox>(page, "mCalcAcc"), "Sensor global");
  choose(control<QComboBox>(page, "mGyro"), "Sensor global");
  choose(control<QComboBox>(page, "mCalcQuaternion"), "Bone global");
  EXPECT_TRUE(page.apply());
  // Six controls were changed and six calls follow. The "1 2" is the untouched displacement, still
  // on, with XYZ.
  const Calls expected = {"setDataOutputFrequencyRatio 8", "setBvhDataFormat 1 2",
                          "setBvhDataWithReference 1",     "setCalculatedAccelerationDataType 1",
                          "setCalculatedGyroDataType 1",   "setCalculatedQuaternionDataType 1"};
  EXPECT_EQ(calls(), expected);
  // Seven keys for six changes, since Displacement is stored along with Rotation.
  EXPECT_EQ(storedKeys(frame_), (QStringList{"CalcAcceleration", "CalcGyro", "CalcQuaternion",
                                             "Displacement", "Freq", "Reference", "Rotation"}));
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(calls(), expected) << "a second OK finds nothing changed";

  // A second page starts from the store, so its lists prove that the saved values lead back to the
  // same entries, for example 8 to "1/8".
  SettingsOutputFormat reopened;
  EXPECT_EQ(control<QComboBox>(reopened, "mFreq")->currentText(), "1/8");
  EXPECT_EQ(control<QComboBox>(reopened, "mRotation")->currentText(), "XYZ");
  EXPECT_EQ(control<QComboBox>(reopened, "mCalcQuaternion")->currentText(), "Bone global");
  EXPECT_TRUE(control<QCheckBox>(reopened, "mReferenceCheck")->isChecked());
}

}  // namespace
