// The centre-of-mass export over the library's test double: one line per report of a target
// actor, in QString::arg's form, and nothing of the others.
#include <QFileInfo>

#include <string>

#include <gtest/gtest.h>

#include "common/bvh_text/decimal_comma_locale.h"
#include "export/center_of_mass_exporter.h"
#include "fixtures/double_rig.h"
#include "fixtures/message_log.h"

namespace {

namespace ts = tlcore::solver;

using exporttest::DoubleRig;
using exporttest::MessageLog;
using exporttest::ProgressLog;
using testsupport::readFileText;

class CenterOfMassTest : public ::testing::Test {
 protected:
  std::string Target(int actor) { return rig.folder.File(actor == 0 ? "a.txt" : "b.txt"); }

  DoubleRig rig;
  CenterOfMassExporter exporter{&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                                &rig.pipe};
  ProgressLog progress;
};

TEST_F(CenterOfMassTest, AReportIsALineOfThreeNumbers) {
  const struct {
    float xyz[3];
    const char* line;
  } cases[] = {
      {{0.5f, 1.25f, -0.125f}, "0.5 1.25 -0.125\n"},
      {{1.2345678f, 0.0f, 100.0f}, "1.23457 0 100\n"},
      {{-1e-05f, 123456789.0f, 0.1f}, "-1e-05 1.23457e+08 0.1\n"},
  };
  std::string expected;
  ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 1));
  for (const auto& c : cases) {
    exporter.OnCenterOfMass(rig.actors[0]->GetAvatarIndex(), c.xyz);
    expected += c.line;
  }
  rig.Player().Report(1);
  EXPECT_FALSE(exporter.IsExporting());
  EXPECT_EQ(readFileText(Target(0)), expected);
}

// Reports come through the output pipe while the range plays; those of an actor that is no target
// leave no trace, and none is written before the export or after it.
TEST_F(CenterOfMassTest, OnlyTheTargetActorsReportsOfTheExportAreWritten) {
  ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:9.000 9.000 9.000 ||");
  ASSERT_TRUE(exporter.Export({{rig.actors[1], Target(1)}}, &progress, 3, 5));
  for (int f = 3; f <= 5; ++f) {
    const std::string own = "AID1-vect_Mass:" + std::to_string(f) + ".500 0.250 -1.000 ||";
    ckdouble::FireCenterOfMass(1, own.c_str());
    ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:7.000 7.000 7.000 ||");
    if (f > 3) rig.Player().Report(f);
  }
  ckdouble::FireCenterOfMass(1, "AID1-vect_Mass:8.000 8.000 8.000 ||");
  EXPECT_EQ(readFileText(Target(1)), "3.5 0.25 -1\n4.5 0.25 -1\n5.5 0.25 -1\n");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCenterOfMassSwitch)) << "nobody listens after it";
  EXPECT_EQ(progress.Finals(), 1);
}

TEST_F(CenterOfMassTest, AFileThatCannotBeMadeLeavesTheOthers) {
  MessageLog log;
  ASSERT_TRUE(exporter.Export(
      {{rig.actors[0], rig.folder.File("no/such/a.txt")}, {rig.actors[1], Target(1)}}, &progress, 0,
      1));
  ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:1.000 2.000 3.000 ||");
  ckdouble::FireCenterOfMass(1, "AID1-vect_Mass:1.000 2.000 3.000 ||");
  exporter.Cancel();
  EXPECT_EQ(log.Count("cannot be written"), 1);
  EXPECT_EQ(readFileText(Target(1)), "1 2 3\n");
  // The exporter serves the next export as the first.
  ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 1));
  ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:4.000 5.000 6.000 ||");
  rig.Player().Report(1);
  EXPECT_EQ(readFileText(Target(0)), "4 5 6\n");
}

// A Qt program takes the user's locale, whose numbers may have a decimal comma; the library's
// centre-of-mass text always has a point.
TEST_F(CenterOfMassTest, ReportsReadAlikeInALocaleWithADecimalComma) {
  ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 1));
  {
    const bvhtexts::DecimalCommaLocale german;
    ASSERT_TRUE(german.set()) << "localedef could not make de_DE.UTF-8";
    ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:1.500 -2.250 0.125 ||");
  }
  rig.Player().Report(1);
  EXPECT_EQ(readFileText(Target(0)), "1.5 -2.25 0.125\n");
}

}  // namespace
