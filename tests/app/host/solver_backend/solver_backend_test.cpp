// The frame over the solver layer against a test double of the library: the calls it makes as the
// application starts, applies its settings and shuts down. The solver's objects are process-wide,
// so the whole life runs once, in one test, step after step.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host_frame.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"

namespace {

namespace ts = tlcore::solver;
using Names = std::vector<std::string>;

// The first argument of the last call of that name; -1 when there was none.
double lastArgument(const std::string& name) {
  const auto calls = ckdouble::CallsTo(name);
  return calls.empty() || calls.back().args.empty() ? -1 : calls.back().args.front();
}

void writeJoinMap(const QDir& folder, const QString& name, int bone, int sensor) {
  QFile file(folder.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<TellurBoneSensorMap version=\"1.0\"><JoinSensorMap count=\"1\">"
                            "<Join name=\"x\" tag=\"%1\">%2</Join></JoinSensorMap>"
                            "</TellurBoneSensorMap>\n")
                 .arg(bone)
                 .arg(sensor)
                 .toUtf8());
}

TEST(SolverBackend, LifeOfTheSolverLayer) {
  TellurApplication* app = TellurApplication::instance();
  hosttest::resetSettingsStore();
  QTemporaryDir program;
  ASSERT_TRUE(program.isValid());
  ckdouble::Reset();
  ckdouble::SetLibVersion(0x0004000300020001ull);
  auto owned = std::make_unique<SolverBackend>(program.path());
  SolverBackend* backend = owned.get();
  app->setBackend(std::move(owned));

  // Initialize creates the singletons in their order: the library and its player first, the
  // callbacks of the actor solver and of the output pipe after.
  ASSERT_TRUE(app->Initialize());
  const Names started = {"CkLibInit",
                         "CkGetLibVersion",
                         "CkCreateStageplay",
                         "CkRegisterRawFileLoadingProgressHandle",
                         "CkRegisterCalibrationProgressHandle",
                         "CkRegisterPropDataCallbackHandle",
                         "CkRegisterBvhDataBoardcastHandle",
                         "CkRegisterCalculatedDataBoardcastHandle",
                         "CkRegisterActionRecognitionStringDataBoardcastHandle",
                         "CkRegisterBodyCenterMassCallback"};
  EXPECT_EQ(ckdouble::CallNames(), started);
  EXPECT_EQ(backend->libraryVersion(), "1.2.3.4");

  // The settings: the solver data folder, the defaults of the stored values, and the built-in join
  // maps while no file lies beside the program.
  ts::CoreSolver* core = ts::CoreSolver::GetInstance();
  const auto tamberDefault = core->GetJoinSensorMap(1)->GetBoneToSensor();
  const auto legacyDefault = core->GetJoinSensorMap(0)->GetBoneToSensor();
  ckdouble::ClearCalls();
  backend->applySolverSettings();
  const auto folders = ckdouble::CallsTo("CkSetDataFolders");
  ASSERT_EQ(folders.size(), 1u);
  const QString dataFolder = QDir(appDataDirectory()).filePath("CoreSolver");
  EXPECT_EQ(folders[0].text, (dataFolder + "|" + dataFolder).toStdString())
      << "one folder for both";
  EXPECT_TRUE(QDir(dataFolder).exists());
  EXPECT_EQ(lastArgument("CkEnableGameModeForFingers"), 1);
  EXPECT_EQ(lastArgument("CkSetFeetContactOptimizationLevel"), 2);
  const auto format = ckdouble::CallsTo("CkSetBvhDataFormat");
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0].args, (std::vector<double>{1, 1}));
  EXPECT_EQ(lastArgument("CkSetBvhDataWithReference"), 0);
  EXPECT_EQ(lastArgument("CkSetDataOutputFrequencyRatio"), 1);
  EXPECT_EQ(core->GetJoinSensorMap(1)->GetBoneToSensor(), tamberDefault);
  EXPECT_EQ(core->GetJoinSensorMap(0)->GetBoneToSensor(), legacyDefault);

  // Stored values that are no numbers: the output format keeps its default, the contact level
  // reads 0. A join-map file beside the program replaces its family's map, the other stays.
  app->settings()->setValue("Settings/OutputFormat/Rotation", "abc");
  app->settings()->setValue("Settings/OutputFormat/Freq", 3);
  app->settings()->setValue("Settings/Advanced/contactOptLevel", "abc");
  writeJoinMap(QDir(program.path()), "TamberJoinSensorMap.xml", 5, 37);
  ckdouble::ClearCalls();
  backend->applySolverSettings();
  EXPECT_EQ(ckdouble::CallsTo("CkSetBvhDataFormat").back().args, (std::vector<double>{1, 1}));
  EXPECT_EQ(lastArgument("CkSetDataOutputFrequencyRatio"), 3);
  EXPECT_EQ(lastArgument("CkSetFeetContactOptimizationLevel"), 0);
  EXPECT_EQ(core->GetJoinSensorMap(1)->GetBoneToSensor(),
            (ts::JoinSensorMap::BoneToSensor{{5, 37}}));
  EXPECT_EQ(core->GetJoinSensorMap(0)->GetBoneToSensor(), legacyDefault);

  // Actors: a device actor counts for recording and calibration, and is listed while its sensors
  // form no supported combination. Its parameter record carries what the solver knows of it.
  EXPECT_FALSE(backend->hasDeviceActor());
  ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
  ts::Actor* actor = actors->AddActor(new ts::Actor, false);
  EXPECT_TRUE(backend->hasDeviceActor());
  EXPECT_EQ(backend->actorsWithoutCombination(),
            QStringList{QString::fromStdString(actor->GetName())});
  ts::ActorSolver::GetInstance()->SetSensorCombinationMode(ts::CoreSolver::kFullBody, actor);
  EXPECT_TRUE(backend->actorsWithoutCombination().isEmpty());
  const auto records = backend->parameterActors();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().source, tlsdk::ParameterActor::Source::kDevice);
  EXPECT_EQ(records.front().avatarIndex, 0);
  EXPECT_EQ(records.front().combinationMode, 2);
  EXPECT_EQ(records.front().deviceFamily, -1) << "known once the device bridge binds it";
  EXPECT_TRUE(records.front().hubSerial.isEmpty());
  actors->RemoveActor(actor, false);
  EXPECT_FALSE(backend->hasDeviceActor());

  // Shutdown: the player and the library last, the output pipe's callbacks unregistered before.
  ckdouble::ClearCalls();
  backend->closeRecording();
  backend->stopDevices();
  backend->releaseSolver();
  const Names names = ckdouble::CallNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "CkCloseStageplay");
  EXPECT_EQ(names.back(), "CkLibRelease");
  EXPECT_EQ(std::count(names.begin(), names.end(), "CkLibRelease"), 1);
  EXPECT_EQ(lastArgument("CkRegisterBodyCenterMassCallback"), 0) << "the pipe let go";
  app->Release();
  app->setBackend(nullptr);
}

}  // namespace
