// The import of card-maker recordings through the real solver library: the raw file it writes,
// what it tells when a step fails, and what it leaves alone then.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_folder.h"
#include "card_maker.h"
#include "cardwright/body_dimension.h"
#include "cardwright/raw_file_operator.h"
#include "cardwright/sd_reader.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/raw_file_info.h"

namespace {

using tlcore::solver::EJoinsGroupTag;

// Imports recordings through the real solver library and reads the raw files back with
// RawFileInfo. For each import the fixture writes a recording, has SDReader load it, binds an
// actor to its sensors and lets RawFileOperator do the work, while signals gather progress and
// warnings. The solver singletons live for the whole suite, while the reader, the operator and the
// folders are new for each test. The long patience leaves the solver time on a slow machine, as a
// wait ends as soon as the import does.
constexpr int kPatienceMs = 60000;

// The solver singletons started as the program starts them, with a data folder of the test's.
class Import : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tlcore::solver::ActorSolver::GetInstance()->Initialize();
    tlcore::solver::ActorsManager::GetInstance()->Initialize();
    tlcore::solver::CoreSolver::GetInstance()->Initialize();
  }
  // The library goes before the process's static objects, which it would otherwise outlive.
  static void TearDownTestSuite() {
    tlcore::solver::ActorsManager::GetInstance()->Uninitialize();
    tlcore::solver::CoreSolver::GetInstance()->Release();
  }

  void SetUp() override {
    // The library gets a temporary folder with a closing slash as its data folder, apart from the
    // folder the imports are saved to. One test relies on this to look for files left behind.
    const std::string data = dataFolder_.Path() + "/";
    tlcore::solver::CoreSolver::GetInstance()->SetDataFolders(data.c_str(), data.c_str());
    QDir().mkpath(QString::fromStdString(saveFolder()));
    reader_ = std::make_unique<SDReader>();
    // The operator keeps working with the reader it is given here, so the reader is made first and
    // must live longer.
    op_ =
        std::make_unique<RawFileOperator>(reader_.get(), tlcore::solver::ActorSolver::GetInstance(),
                                          tlcore::solver::ActorsManager::GetInstance());
    op_->start();
  }

  void TearDown() override {
    // The operator goes first, while the reader and the actors it works with still exist. Only
    // then are the actors removed, which the singletons would otherwise carry into the next test.
    op_.reset();
    auto* actors = tlcore::solver::ActorsManager::GetInstance();
    while (actors->GetActorCount() > 0) actors->RemoveActor(actors->GetActor(0), true);
  }

  std::string saveFolder() const { return card_ / "saved"; }

  // Reads the card's recording, binds it as the body-size page does and imports it as `name`.
  struct Outcome {
    // The sum of the values sent with sig_SetBarValue, which are steps to add and not positions.
    int bar = 0;
    QStringList warnings;
    int captureProgress = 0;
  };
  Outcome importAs(const std::string& recording, const cardmaker::RecordingOptions& options,
                   const QString& name, EJoinsGroupTag tag) {
    EXPECT_TRUE(cardmaker::writeRecording(card_ / recording, options));
    const QString folder = QString::fromStdString(card_ / recording);
    // The five files go in as T, A, S and steady pose, then the capture. From here on the reader
    // knows the recording by its folder's name, which is why `recording` is used to ask for its
    // sensor ids.
    EXPECT_TRUE(reader_->onBeginReadBinFile({folder + "/T-POSE.bin", folder + "/A-POSE.bin",
                                             folder + "/S-POSE.bin", folder + "/SteadyPose.bin",
                                             folder + "/CaptureData.bin"}));
    // A test may import several times, and the actor of the previous import is still there. It is
    // removed so that the new file holds one avatar.
    auto* actors = tlcore::solver::ActorsManager::GetInstance();
    while (actors->GetActorCount() > 0) actors->RemoveActor(actors->GetActor(0), true);
    // The actor has to exist before sensors can be bound to it.
    op_->addActor();
    op_->bindFromSensorIds(reader_->sensorIds(QString::fromStdString(recording)));

    Outcome outcome;
    // The spy is set up before the import starts, so an early end is not missed.
    QSignalSpy ended(op_.get(), &RawFileOperator::sig_Importend);
    QObject::connect(op_.get(), &RawFileOperator::sig_SetBarValue,
                     [&](int v) { outcome.bar += v; });
    QObject::connect(op_.get(), &RawFileOperator::sig_importWarning,
                     [&](const QString& text) { outcome.warnings << text; });
    QObject::connect(op_.get(), &RawFileOperator::sig_captureProgress,
                     [&](qint64, qint64) { ++outcome.captureProgress; });
    BodyDimension sizes;
    const QString save = QString::fromStdString(saveFolder());
    const QString source = QString::fromStdString(recording);
    // Runs the import in the thread the operator belongs to. The call may return before the import
    // ends, so `sizes` and `outcome` on this stack must stay valid until the end signal has come.
    QMetaObject::invokeMethod(op_.get(), [&, save, source, name, tag] {
      op_->onStartImportFile(save, source, name, &sizes, tag);
    });
    // wait() notices only signals that come while it waits. The count covers an import that ended
    // before the wait began.
    EXPECT_TRUE(ended.wait(kPatienceMs) || ended.count() == 1);
    // The lambdas write to the local outcome, so they are cut off before it goes out of scope.
    QObject::disconnect(op_.get(), nullptr, nullptr, nullptr);
    return outcome;
  }

  QString target(const QString& name) const {
    return RawFileOperator::targetPath(QString::fromStdString(saveFolder()), name);
  }

  cardwrighttest::CardFolder dataFolder_;
  cardwrighttest::CardFolder card_;
  // Declared before the operator, so that it is destroyed after it, as members go in reverse
  // order.
  std::unique_ptr<SDReader> reader_;
  std::unique_ptr<RawFileOperator> op_;
};

// The options' default sensors with a capture of 240 frames.
cardmaker::RecordingOptions suit() {
  cardmaker::RecordingOptions o;
  o.captureFrames = 240;
  return o;
}

TEST_F(Import, ModeFivePushesWithoutCalibrationIntoTheNamedRawFile) {
  cardmaker::RecordingOptions o = suit();
  o.dataRate = 60;
  // kUnknownMode is the mode without calibration, so the capture is pushed straight away.
  const Outcome outcome = importAs("Take1", o, "Walk", tlcore::solver::kUnknownMode);
  EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join("; ").toStdString();
  EXPECT_EQ(outcome.bar, 7);
  EXPECT_GT(outcome.captureProgress, 1) << "the capture goes in pieces";
  const tlcore::solver::RawFileInfo info(target("Walk").toStdString());
  ASSERT_FALSE(info.IsNull()) << target("Walk").toStdString();
  EXPECT_EQ(info.GetAvatarCount(), 1);
  // The rate set in the recording's equipment block must arrive in the raw file's header data.
  EXPECT_EQ(info.GetFrequency(), 60);
  EXPECT_GT(info.GetFrameCount(), 0);
  EXPECT_TRUE(
      QDir(QString::fromStdString(dataFolder_.Path())).entryList({"*.raw"}, QDir::Files).isEmpty())
      << "the library's own file is moved, not copied";
}

TEST_F(Import, EachModeCalibratesWithThePosesThatApplyAndWritesTheCapture) {
  // Each mode gets a sensor set of its own. An import without warnings shows that the mode did not
  // ask for a pose that does not apply to it.
  const struct {
    const char* what;
    std::vector<std::uint8_t> sensors;
    EJoinsGroupTag tag;
  } cases[] = {
      {"full body", cardmaker::kFullSuit, tlcore::solver::kFullBody},
      {"upper body: no S pose",
       {1, 4, 91, 92, 93, 94, 126, 127, 128, 129, 90, 72},
       tlcore::solver::kUpperBody},
      {"lower body: no T pose", {1, 2, 3, 4, 36, 37, 38}, tlcore::solver::kLowerBody},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cardmaker::RecordingOptions o = suit();
    o.sensorIds = c.sensors;
    o.dataRate = 96;
    // The cases share one save folder, so each needs a name of its own, or it would read back the
    // file of the case before.
    const QString name = QString("Mode%1").arg(++n);
    const Outcome outcome = importAs(name.toStdString(), o, name, c.tag);
    EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join("; ").toStdString();
    const tlcore::solver::RawFileInfo info(target(name).toStdString());
    ASSERT_FALSE(info.IsNull());
    EXPECT_EQ(info.GetAvatarCount(), 1);
    EXPECT_EQ(info.GetFrequency(), 96);
    EXPECT_GT(info.GetFrameCount(), 0);
  }
}

TEST_F(Import, TheHubVersionSetsTheAccelerometerRange) {
  const struct {
    std::array<std::uint16_t, 4> version;
    int range;
  } cases[] = {{{1, 0, 0, 35}, 16}, {{1, 0, 0, 36}, 8}, {{0, 9, 9, 99}, 16}, {{1, 1, 0, 0}, 8}};
  int n = 0;
  for (const auto& c : cases) {
    cardmaker::RecordingOptions o = suit();
    o.hubVersion = c.version;
    const std::string name = "Hub" + std::to_string(++n);
    // The outcome is not needed here. importAs() leaves its actor in place until the next import,
    // so its settings can be read below.
    importAs(name, o, QString::fromStdString(name), tlcore::solver::kUnknownMode);
    tlcore::solver::Actor* actor = tlcore::solver::ActorsManager::GetInstance()->GetCurrentActor();
    ASSERT_NE(actor, nullptr);
    for (int bone : {0, 9, 18})
      EXPECT_EQ(tlcore::solver::ActorSolver::GetInstance()->GetSensorAcceleratorType(bone, actor),
                c.range)
          << c.version[0] << "." << c.version[3] << " bone " << bone;
  }
}

TEST_F(Import, AShortAPoseWarnsAndLeavesAnExistingTargetAlone) {
  // Puts a file with known content where the import would write, to show that a failed import does
  // not replace it.
  QFile old(target("Walk"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the earlier recording");
  old.close();
  cardmaker::RecordingOptions o = suit();
  // 20 frames are too few for the A pose, so the import has to stop at calibration, before
  // anything is saved.
  o.shortAPoseFrames = 20;
  const Outcome outcome = importAs("Take1", o, "Walk", tlcore::solver::kFullBody);
  ASSERT_EQ(outcome.warnings.size(), 1);
  EXPECT_TRUE(outcome.warnings[0].contains("The A pose")) << outcome.warnings[0].toStdString();
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the earlier recording"));
}

TEST_F(Import, NoDataRateWarnsAndWritesNothing) {
  cardmaker::RecordingOptions o = suit();
  o.dataRate = 0;
  // The mode without calibration is used so that the missing rate is the one thing that can be
  // warned about.
  const Outcome outcome = importAs("Take1", o, "NoRate", tlcore::solver::kUnknownMode);
  ASSERT_EQ(outcome.warnings.size(), 1);
  EXPECT_TRUE(outcome.warnings[0].contains("no data rate"));
  EXPECT_FALSE(QFileInfo::exists(target("NoRate")));
}

// Needs no fixture, as targetPath() is static and works on the text alone. It covers a slash at
// the end of the folder and a doubled one inside it.
TEST(ImportTarget, OnePathBuilderWithoutDoubledSeparators) {
  EXPECT_EQ(RawFileOperator::targetPath("/home/u/raw/", "Walk"), "/home/u/raw/Walk.raw");
  EXPECT_EQ(RawFileOperator::targetPath("/home/u//raw", "Walk"), "/home/u/raw/Walk.raw");
}

}  // namespace
