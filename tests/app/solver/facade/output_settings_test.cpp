// Output formats: what reaches the library, what is kept, who is told.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "tlcore/solver/output_settings.h"

namespace {

using tlcore::solver::OutputSettings;

// Several Listeners append to one shared log, each line starting with the listener's name, so a
// single comparison checks who was told, what, and in which order. The tests set that log against
// the calls recorded by the library double and the values the getters return, because the three
// can differ: a value may be kept and announced without being sent. The onChange hook lets a test
// alter the delegate list from inside a notification.
class Listener : public OutputSettings::IDelegate {
 public:
  Listener(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnBvhDataFormatChanged(bool displacement, int order) override {
    log_->push_back(name_ + " bvh " + std::to_string(displacement) + " " + std::to_string(order));
    // Runs after the line is logged, so a listener that removes itself here still shows up for the
    // current change.
    if (onChange) onChange();
  }
  void OnCalculatedQuaternionDataTypeChanged(int type) override {
    log_->push_back(name_ + " quaternion " + std::to_string(type));
  }
  void OnCalculatedAccelerationDataTypeChanged(int type) override {
    log_->push_back(name_ + " acceleration " + std::to_string(type));
  }
  void OnCalculatedGyroDataTypeChanged(int type) override {
    log_->push_back(name_ + " gyro " + std::to_string(type));
  }
  std::function<void()> onChange;

 private:
  // Borrowed from the fixture and shared, so it must outlive the listener.
  std::vector<std::string>* log_;
  std::string name_;
};

class OutputSettingsTest : public ::testing::Test {
 protected:
  ckdouble::FreshDouble fresh;
  OutputSettings settings;
  std::vector<std::string> log;
};

TEST_F(OutputSettingsTest, StartsAtItsOwnDefaultsWithoutTellingTheLibrary) {
  EXPECT_TRUE(settings.IsWithDisplacement());
  EXPECT_EQ(settings.GetRotationOrder(), 1);
  EXPECT_FALSE(settings.IsWithReference());
  EXPECT_EQ(settings.GetCalculatedQuaternionDataType(), 0);
  EXPECT_EQ(settings.GetCalculatedAccelerationDataType(), 0);
  EXPECT_EQ(settings.GetCalculatedGyroDataType(), 0);
  EXPECT_TRUE(ckdouble::Calls().empty());
}

TEST_F(OutputSettingsTest, ValuesOutOfTheLibrarysRangeAreKeptButNotSent) {
  // Each value lies just outside what is sent. The calls further down show the nearest accepted
  // ones: rotation order 5, quaternion type 4 and gyro type 1.
  settings.SetBvhDataFormat(true, 7);
  settings.SetCalculatedQuaternionDataType(5);
  settings.SetCalculatedAccelerationDataType(2);
  settings.SetCalculatedGyroDataType(-1);
  EXPECT_TRUE(ckdouble::Calls().empty());
  EXPECT_EQ(settings.GetRotationOrder(), 7);
  EXPECT_EQ(settings.GetCalculatedQuaternionDataType(), 5);
  EXPECT_EQ(settings.GetCalculatedAccelerationDataType(), 2);
  EXPECT_EQ(settings.GetCalculatedGyroDataType(), -1);

  settings.SetBvhDataFormat(false, 5);
  settings.SetCalculatedQuaternionDataType(4);
  settings.SetCalculatedGyroDataType(1);
  const auto calls = ckdouble::Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "CkSetBvhDataFormat");
  // The double records arguments as doubles, so false appears as 0.
  EXPECT_EQ(calls[0].args, std::vector<double>({0, 5}));
  EXPECT_EQ(calls[1].args, std::vector<double>({4}));
  EXPECT_EQ(calls[2].name, "CkSetCalculatedGyroDataType");
}

// Setting the same format twice logs two lines, so delegates cannot take a notification as proof
// of a change. Quaternion type 9 is announced although it is out of range, and the reference
// switch adds no line.
TEST_F(OutputSettingsTest, EverySetterButTheReferenceSwitchNotifiesEveryTime) {
  Listener a(&log, "a");
  settings.AddDelegate(&a);
  settings.SetBvhDataFormat(true, 2);
  settings.SetBvhDataFormat(true, 2);
  settings.SetBvhDataWithReference(true);
  settings.SetCalculatedQuaternionDataType(9);
  settings.SetCalculatedAccelerationDataType(1);
  settings.SetCalculatedGyroDataType(0);
  EXPECT_EQ(log, std::vector<std::string>(
                     {"a bvh 1 2", "a bvh 1 2", "a quaternion 9", "a acceleration 1", "a gyro 0"}));
  EXPECT_TRUE(settings.IsWithReference());
}

TEST_F(OutputSettingsTest, DelegatesRemovedDuringANotificationAreNotCalledForTheRestOfIt) {
  Listener a(&log, "a"), b(&log, "b"), c(&log, "c"), late(&log, "late");
  settings.AddDelegate(&a);
  settings.AddDelegate(&b);
  settings.AddDelegate(&c);
  // a removes itself and b (which may be gone by now) and adds another one.
  a.onChange = [&] {
    settings.RemoveDelegate(&a);
    settings.RemoveDelegate(&b);
    settings.AddDelegate(&late);
  };
  settings.SetBvhDataFormat(false, 0);
  // a is told first and removes b, so b is skipped although it was registered when the change
  // began. c still gets its turn, and late has to wait for the next change.
  EXPECT_EQ(log, std::vector<std::string>({"a bvh 0 0", "c bvh 0 0"}));
  log.clear();
  settings.SetBvhDataFormat(false, 0);
  // late comes after c because new delegates join at the end.
  EXPECT_EQ(log, std::vector<std::string>({"c bvh 0 0", "late bvh 0 0"}));
}

}  // namespace
