// The format registry and its option widgets, offscreen, over the real library's solver layer:
// the eleven formats in order, what each widget shows, what reaches the exporters, and the
// progress filter between the exporter and the dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include "export/config_widgets.h"
#include "export/custom_bvh_exporter.h"
#include "export/fbx_file_exporter.h"
#include "export_frame.h"
#include "tlcore/solver/calc_exporter.h"

namespace {

using exporttest::ExportFrame;
namespace ts = tlcore::solver;

// Checks how the export registry ties a format name to an option widget and an exporter, and how
// settings travel between the two. Selecting a format loads the widget from the values in force,
// edits stay in the widget, and applying it writes them to the exporter. The tests therefore set
// the exporter or the settings before selecting, and read the exporter after applying. The last
// test feeds progress values to the registry by hand and listens to the signal it sends on.
class FormatRegistry : public ExportFrame {
 protected:
  ConfigWidgetMgr& registry() { return *ConfigWidgetMgr::GetInstance(); }
  template <typename Widget>
  Widget* in(QWidget* config, const char* name) {
    return config->findChild<Widget*>(name);
  }
};

TEST_F(FormatRegistry, HasTheElevenFormatsInOrderWithTheirExtensionsAndNames) {
  const QStringList expected = {
      "Biovision BVH(*.bvh)",       "3ds max biped(*.bvh)",      "Processed BVH(*.bvh)",
      "Calculation Files (*.calc)", "Center of mass (*.txt)",    "FBX 6.0 ascii (*.fbx)",
      "FBX 6.0 binary (*.fbx)",     "FBX 6.0 encrypted (*.fbx)", "FBX binary (*.fbx)",
      "FBX ascii (*.fbx)",          "FBX encrypted (*.fbx)"};
  EXPECT_EQ(exportFormatNames(), expected);
  QStringList listed;
  // The dialog's combo box has to offer the same names in the same order as the registry's list.
  for (int i = 0; i < fileType()->count(); ++i) listed << fileType()->itemText(i);
  EXPECT_EQ(listed, expected);
  // The biped format is the one that adds to the base name: "x" becomes "x_biped.bvh". The FBX
  // formats all end in .fbx, so the file name alone does not tell them apart.
  const struct {
    const char* format;
    const char* file;
    bool available;
  } cases[] = {
      {"Biovision BVH(*.bvh)", "x.bvh", true},    {"3ds max biped(*.bvh)", "x_biped.bvh", true},
      {"Processed BVH(*.bvh)", "x.bvh", true},    {"Calculation Files (*.calc)", "x.calc", true},
      {"Center of mass (*.txt)", "x.txt", true},  {"FBX 6.0 ascii (*.fbx)", "x.fbx", false},
      {"FBX 6.0 binary (*.fbx)", "x.fbx", false}, {"FBX 6.0 encrypted (*.fbx)", "x.fbx", false},
      {"FBX binary (*.fbx)", "x.fbx", true},      {"FBX ascii (*.fbx)", "x.fbx", true},
      {"FBX encrypted (*.fbx)", "x.fbx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportFileName("x", c.format), c.file) << c.format;
    EXPECT_EQ(ConfigWidgetMgr::IsAvailable(c.format), c.available) << c.format;
    // Availability is separate from registration: the four formats marked false still have an
    // exporter.
    EXPECT_NE(registry().Exporter(c.format), nullptr) << c.format;
  }
  // Each FBX format has an exporter of its own; a name registered twice keeps the first entry.
  EXPECT_NE(registry().Exporter("FBX binary (*.fbx)"), registry().Exporter("FBX ascii (*.fbx)"));
  ts::BaseExporter* first = registry().Exporter("FBX ascii (*.fbx)");
  auto* spare = new CenterOfMassConfigWidget;
  // A refused widget stays with the caller, which is why the test deletes it. The null exporter
  // passed here must not replace the registered one, as the check after the delete shows.
  EXPECT_FALSE(registry().Register("FBX ascii (*.fbx)", spare, nullptr));
  delete spare;
  EXPECT_EQ(registry().Exporter("FBX ascii (*.fbx)"), first);
  // An unknown name gives null rather than some default widget.
  EXPECT_EQ(registry().Select("no such format"), nullptr);
}

TEST_F(FormatRegistry, TheBvhWidgetShowsEachFormatsOwnExporter) {
  // The displacement box shows for the plain BVH only.
  const struct {
    const char* format;
    bool displacementShown;
  } cases[] = {{"Biovision BVH(*.bvh)", true},
               {"3ds max biped(*.bvh)", false},
               {"FBX binary (*.fbx)", false},
               {"FBX ascii (*.fbx)", false},
               {"FBX 6.0 ascii (*.fbx)", false}};
  for (const auto& c : cases) {
    ConfigWidgetMgr::BaseConfigWidget* config = registry().Select(c.format);
    ASSERT_NE(config, nullptr);
    // A child of a hidden widget never counts as visible, so the widget is shown before the box is
    // checked.
    config->show();
    EXPECT_EQ(config->objectName(), "BvhExportConfig");
    EXPECT_EQ(in<QCheckBox>(config, "mDisplacementCheck")->isVisible(), c.displacementShown)
        << c.format;
    EXPECT_EQ(in<QCheckBox>(config, "mDisplacementCheck")->text(), "Displacement");
  }
  // "ZXY" for FBX ascii reaches its exporter at the start of an export only, and shows again.
  ConfigWidgetMgr::BaseConfigWidget* config = registry().Select("FBX ascii (*.fbx)");
  // The BVH and FBX formats share one widget, so this pointer stays good across the selections
  // below and shows what each of them loads.
  auto* rotation = in<QComboBox>(config, "mRotation");
  QStringList orders;
  for (int i = 0; i < rotation->count(); ++i) {
    // The item data is the number the exporter receives: picking "ZXY" ends up as rotation order
    // 4.
    orders << rotation->itemText(i) + "=" + rotation->itemData(i).toString();
  }
  EXPECT_EQ(orders, (QStringList{"XZY=0", "YXZ=1", "XYZ=2", "YZX=3", "ZXY=4", "ZYX=5"}));
  rotation->setCurrentText("ZXY");
  auto* ascii = dynamic_cast<FbxFileExporter*>(registry().Exporter("FBX ascii (*.fbx)"));
  ASSERT_NE(ascii, nullptr);
  // Noted before applying, so the later check holds whichever value the exporter started with.
  const bool displacement = ascii->GetBvhFormat().withDisplacement;
  // The edit alone must leave the exporter untouched. An exporter already at 4 would also make the
  // check after applying prove nothing.
  EXPECT_NE(ascii->GetBvhFormat().rotationOrder, 4u);
  ASSERT_TRUE(config->Apply());
  EXPECT_EQ(ascii->GetBvhFormat().rotationOrder, 4u);
  // The FBX exporter keeps the displacement flag it was created with.
  EXPECT_EQ(ascii->GetBvhFormat().withDisplacement, displacement);
  registry().Select("FBX binary (*.fbx)");
  // The same combo box now shows the order of the binary exporter, which the change to the ascii
  // one did not touch. Selecting ascii again reads the applied 4 back as "ZXY".
  EXPECT_NE(rotation->currentText(), "ZXY");
  registry().Select("FBX ascii (*.fbx)");
  EXPECT_EQ(rotation->currentText(), "ZXY");
  // The biped takes the rotation only, never the displacement.
  registry().Select("3ds max biped(*.bvh)");
  // The box is hidden for this format but can still be ticked from code. Ticking it makes the
  // false flag below proof that the biped path ignores it.
  in<QCheckBox>(config, "mDisplacementCheck")->setChecked(true);
  rotation->setCurrentText("YZX");
  ASSERT_TRUE(dynamic_cast<BvhConfigWidget*>(config)->ApplyForBiped());
  auto* biped = dynamic_cast<ts::BvhExporter*>(registry().Exporter("3ds max biped(*.bvh)"));
  EXPECT_FALSE(biped->GetBvhFormat().withDisplacement);
  EXPECT_EQ(biped->GetBvhFormat().rotationOrder, 3u);
}

TEST_F(FormatRegistry, TheProcessedBvhWidgetShowsTheSettingsInForceAndStartsWithoutTPose) {
  // Set before the selection because the widget reads the settings when it is selected: order 5
  // shows as "ZYX", and order 0 further down as "XZY".
  rig.rig.layer.settings.SetBvhDataFormat(false, 5);
  ConfigWidgetMgr::BaseConfigWidget* config = registry().Select("Processed BVH(*.bvh)");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->objectName(), "CustomBvhExportConfig");
  auto* tpose = in<QComboBox>(config, "TPosPosition");
  EXPECT_EQ(tpose->count(), 4);
  EXPECT_EQ(tpose->currentText(), "Unavailable");
  EXPECT_EQ(tpose->itemText(3), "Head And Tail");
  EXPECT_EQ(in<QComboBox>(config, "mRotation")->currentText(), "ZYX");
  EXPECT_FALSE(in<QCheckBox>(config, "mDisplacementCheck")->isChecked());
  EXPECT_EQ(in<QLabel>(config, "addTPos")->text(), "Add T-Pose:");
  // Moves the T-pose off its first entry, so that "Unavailable" after the return to this format
  // proves a reset and not merely an untouched box.
  tpose->setCurrentIndex(2);
  registry().Select("Biovision BVH(*.bvh)");
  // Changed while another format is selected, so the new values can only show if the next
  // selection reads the settings again.
  rig.rig.layer.settings.SetBvhDataFormat(true, 0);
  config = registry().Select("Processed BVH(*.bvh)");
  EXPECT_EQ(tpose->currentText(), "Unavailable");
  EXPECT_EQ(in<QComboBox>(config, "mRotation")->currentText(), "XZY");
  EXPECT_TRUE(in<QCheckBox>(config, "mDisplacementCheck")->isChecked());
}

TEST_F(FormatRegistry, TheCalculationWidgetShowsAndSetsTheDataTypes) {
  auto* calc = dynamic_cast<ts::CalcExporter*>(registry().Exporter("Calculation Files (*.calc)"));
  ASSERT_NE(calc, nullptr);
  // The numbers belong to each box separately: 0 is "Sensor global" for the quaternion but "Sensor
  // local" for the gyro.
  const struct {
    std::uint32_t quaternion;
    const char* shown;
  } cases[] = {{4, "BVH local"}, {3, "BVH global"}, {0, "Sensor global"}, {2, "Bone local"}};
  for (const auto& c : cases) {
    // The types go to the exporter first, since the selection that follows loads the boxes from
    // it. Only the quaternion varies; the 1 and 0 keep the other two boxes at the same texts in
    // each round.
    calc->SetCalcDataTypes({c.quaternion, 1, 0});
    ConfigWidgetMgr::BaseConfigWidget* config = registry().Select("Calculation Files (*.calc)");
    EXPECT_EQ(in<QComboBox>(config, "mCalcQuaternion")->currentText(), c.shown);
    EXPECT_EQ(in<QComboBox>(config, "mCalcAcc")->currentText(), "Sensor global");
    EXPECT_EQ(in<QComboBox>(config, "mGyro")->currentText(), "Sensor local");
  }
  // The last round left the quaternion at 2 and the gyro at 0, so the 3 and 1 read after applying
  // can only come from the two edits.
  ConfigWidgetMgr::BaseConfigWidget* config = registry().Select("Calculation Files (*.calc)");
  in<QComboBox>(config, "mCalcQuaternion")->setCurrentText("BVH global");
  in<QComboBox>(config, "mGyro")->setCurrentText("Sensor global");
  ASSERT_TRUE(config->Apply());
  EXPECT_EQ(calc->GetCalcDataTypes().quaternionType, 3u);
  EXPECT_EQ(calc->GetCalcDataTypes().gyroType, 1u);
}

// Stands for an exporter whose finish the registry asks for.
class ProgressOnly : public ts::BaseExporter {
 public:
  // The base class gets the same core, controller and player as a real exporter would.
  explicit ProgressOnly(const ExportObjects& o) : BaseExporter(o.core, o.controller, o.rawPlayer) {}
  // The overrides stay empty because the test reports progress itself and no export is started.
  void Start() override {}
  void Stop() override {}
  void Abort() override {}
};

TEST_F(FormatRegistry, PassesRisingProgressAndAlwaysTheFinalOne) {
  ProgressOnly exporter(objects);
  QSignalSpy spy(&registry(), &ConfigWidgetMgr::SigToNoitifyProcess);
  // 0.25 passes, 0.2 is dropped as lower, then 0.5 and 1.0 pass. The final value clears the mark,
  // so 0.1 passes as the start of a new run, 0.05 is dropped, and the second 1.0 passes again.
  // Without that clearing, a second export would stay silent until its end.
  for (double p : {0.25, 0.2, 0.5, 1.0, 0.1, 0.05, 1.0}) registry().OnExportProgress(&exporter, p);
  std::vector<double> heard;
  // The spy keeps each call's arguments as variants; the first one is the progress.
  for (const QList<QVariant>& call : spy) heard.push_back(call.at(0).toDouble());
  EXPECT_EQ(heard, (std::vector<double>{0.25, 0.5, 1.0, 0.1, 1.0}));
}

}  // namespace
