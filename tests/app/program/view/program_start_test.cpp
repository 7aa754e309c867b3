// The program as it starts on an X display: its own module table, the real 3D view host and the
// solver layer over the real library, with a recording of the simulated suit on the command line
// (recording_main.cpp makes it). The library lives once per process, so each test runs one life.
#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <osg/Group>

#include <gtest/gtest.h>

#include "framewell/scene_cfg_share.h"
#include "gl_driver_pin.h"
#include "host/main_window.h"
#include "host/program_entry.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host_frame.h"
#include "program/program_parts.h"
#include "scene/vt_motion_scene_widget.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actors_manager.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/module.h"

namespace {

using Names = std::vector<std::string>;
using hosttest::onceTheLoopRuns;

// Stands around a module and notes its name when it initialises.
class NotedModule : public tlsdk::IModule {
 public:
  NotedModule(tlsdk::IModule* module, std::string name, Names* loaded)
      : module_(module), name_(std::move(name)), loaded_(loaded) {}
  bool initialize(tlsdk::TLApplication* app) override {
    const bool initialised = module_->initialize(app);
    if (initialised) loaded_->push_back(name_);
    return initialised;
  }
  void uninitialize() override { module_->uninitialize(); }
  void release() override {
    module_->release();
    delete this;
  }

 private:
  tlsdk::IModule* module_;
  std::string name_;
  Names* loaded_;
};

tlsdk::ModuleTable notedProgramModules(Names* loaded) {
  tlsdk::ModuleTable modules = programModuleTable();
  for (tlsdk::ModuleFactory& factory : modules) {
    const auto create = factory.create;
    const std::string name = factory.name;
    factory.create = [create, name, loaded] { return new NotedModule(create(), name, loaded); };
  }
  return modules;
}

// A solver layer that cannot be created.
class UnavailableSolver : public HostBackend {
 public:
  bool createSolver() override { return false; }
};

class ProgramOnADisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
  void SetUp() override {
    hosttest::resetSettingsStore();
    // Should the event loop not end as the test means it to, it ends with 99 instead of hanging.
    failsafe_.setSingleShot(true);
    failsafe_.setInterval(300000);
    QObject::connect(&failsafe_, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  }
  void TearDown() override {
    app()->setBackend(nullptr);
    app()->setModuleTable(tlsdk::standardModuleTable());
  }
  static TellurApplication* app() { return TellurApplication::instance(); }
  int run() {
    failsafe_.start();
    const int result = runTellurKinodePro(*app());
    failsafe_.stop();
    return result;
  }

  QTimer failsafe_;
};

TEST_F(ProgramOnADisplay, AFailedInitialisationEndsWithMinusOneAndNoWindow) {
  Names loaded;
  app()->setBackend(std::make_unique<UnavailableSolver>());
  app()->setModuleTable(notedProgramModules(&loaded));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(app()->mainWindow(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_NE(widget->objectName(), "TellurMainWindow");
  }
  EXPECT_TRUE(loaded.empty());
  // What Shutdown and Release would have freed after a successful start.
  app()->Shutdown();
  app()->Release();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ProgramOnADisplay, StartsWithTheSceneBuildsTheRecordingsActorAndClosesWithZero) {
  // The devices start, on no port: a test never probes the machine's own serial ports.
  tlcore::comm::EquipmentsManager noPorts([] { return tlcore::comm::internal::PortList(); });
  Names loaded;
  app()->setBackend(std::make_unique<SolverBackend>(QString(), &noPorts));
  app()->setModuleTable(notedProgramModules(&loaded));
  unsigned characters = 0;
  onceTheLoopRuns([&] {
    MainWindow* window = app()->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "TellurMainWindow");
    EXPECT_TRUE(window->isVisible());
    QToolBar* toolBar = window->captureForm()->sceneToolBar();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->objectName(), "SceneViewToolBar");
    auto* scene = window->captureForm()->findChild<VTMotionSceneWidget*>();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_TRUE(scene->isReady()) << "the view was made in the scene widget";
    EXPECT_EQ(loaded, (Names{"ContactEditModule", "PlayControllerModule", "DirModule", "VTDVmodule",
                             "FileExportModule", "BroadcastModule", "dataservermodule", "MR_Module",
                             "DrivaraToolModule"}));
    // The review docks under the names the built-in layouts restore.
    auto* workDirectory = window->findChild<QDockWidget*>("WorkDirectoryPanel");
    ASSERT_NE(workDirectory, nullptr);
    EXPECT_EQ(window->dockWidgetArea(workDirectory), Qt::BottomDockWidgetArea);
    EXPECT_NE(window->findChild<QDockWidget*>("DataVlPanel"), nullptr);

    // The command-line recording opens with one actor, whose character the view builds.
    osg::Group* group = Framewell::SceneCfgShare::instance()->getCharacterSceneNode();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return tlcore::solver::ActorsManager::GetInstance()->GetActorCount() == 1 &&
                 group->getNumChildren() == 1;
        },
        60000))
        << tlcore::solver::ActorsManager::GetInstance()->GetActorCount() << " actors, "
        << group->getNumChildren() << " characters";
    characters = group->getNumChildren();
    window->OnExit();
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(characters, 1u);
  EXPECT_EQ(app()->mainWindow(), nullptr);
  EXPECT_EQ(tlcore::solver::ActorsManager::GetInstance()->GetActorCount(), 0);
}

}  // namespace
