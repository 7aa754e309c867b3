// The 3D scene module in the application frame, its scene widget over a recording stand-in for the
// view host and the solver layer's test double: the tool bar and the widget take their places, and
// the tool bar, the layout menu, the full-screen toggle and the actors' events reach the view.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/solver_layer.h"
#include "host/main_window.h"
#include "host_frame.h"
#include "recording_view_host.h"
#include "scene/mr_module.h"
#include "scene/vt_motion_scene_widget.h"
#include "tlcore/solver/actor.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {

namespace ts = tlcore::solver;
using scenetest::HostCall;
using scenetest::HostLog;
using scenetest::RecordingViewHost;
using Names = std::vector<std::string>;

// The module in its slot of the module table, with the frame around it started.
class SceneModule : public ::testing::Test {
 protected:
  // The altered table goes to the frame, which then builds the module through this create
  // function. Members are initialised before the body runs, so the pointer left in created is not
  // overwritten by its nullptr initialiser.
  SceneModule() {
    tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
    modules[tlsdk::kMRModule].create = [this] {
      auto* module = new MR_Module([this] { return std::make_unique<RecordingViewHost>(log); },
                                   &layer.core, &layer.actors, &layer.settings);
      created = module;
      return module;
    };
    frame = std::make_unique<hosttest::HostFrame>(true, modules);
  }
  // The frame goes first, while the log and the solver layer that the module holds pointers to
  // still exist.
  ~SceneModule() override { frame.reset(); }

  QToolBar* toolBar() const { return frame->window()->captureForm()->sceneToolBar(); }
  // Searches the capture form's object tree, so it gives null unless the widget sits under the
  // form. Comparing it with the module's own pointer then proves where the widget was placed.
  VTMotionSceneWidget* widget() const {
    return frame->window()->captureForm()->findChild<VTMotionSceneWidget*>();
  }
  QAction* toolBarAction(const QString& text) const {
    for (QAction* action : toolBar()->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  QToolButton* viewButton() const {
    for (auto* button : toolBar()->findChildren<QToolButton*>()) {
      if (button->text() == "&View ") return button;
    }
    return nullptr;
  }
  QMenu* viewMenu() const { return viewButton() != nullptr ? viewButton()->menu() : nullptr; }
  // Looks one level down, in the submenus of the View menu; plain entries such as Full Screen have
  // no menu and are skipped. The menu must exist.
  QAction* layoutEntry(const QString& text) const {
    for (QAction* entry : viewMenu()->actions()) {
      if (entry->menu() == nullptr) continue;
      for (QAction* layout : entry->menu()->actions()) {
        if (layout->text() == text) return layout;
      }
    }
    return nullptr;
  }
  tlsdk::TLUIManager* ui() const { return tlsdk::TLApplication::instance()->uiManager(); }

  // Declaration order matters: the double is built before the layer and destroyed after it.
  ckdouble::FreshDouble fresh;
  appsolvertest::SolverLayer<> layer{true};
  std::shared_ptr<HostLog> log = std::make_shared<HostLog>();
  MR_Module* created = nullptr;
  std::unique_ptr<hosttest::HostFrame> frame;
};

TEST_F(SceneModule, PutsItsToolBarOnTheCaptureFormAndItsWidgetAtTheCentre) {
  ASSERT_NE(created, nullptr);
  ASSERT_NE(toolBar(), nullptr);
  EXPECT_EQ(toolBar()->objectName(), "SceneViewToolBar");
  EXPECT_EQ(toolBar(), created->toolBar());
  EXPECT_EQ(toolBar()->windowTitle(), "&Scene View Toolbar");
  EXPECT_EQ(toolBar()->iconSize(), QSize(32, 32));
  EXPECT_EQ(toolBar()->orientation(), Qt::Horizontal);
  ASSERT_NE(widget(), nullptr);
  EXPECT_EQ(widget(), created->sceneWidget());
  EXPECT_TRUE(widget()->isReady()) << "the window was shown";
  EXPECT_EQ(layer.core.GetRenderProvider(), widget());

  // The toggles, in order, with their initial states; these are not sent to the view.
  const struct {
    QString text;
    bool checked;
  } toggles[] = {{"Background", true},
                 {"Camera Track", false},
                 {"Center of Mass", true},
                 {"Shadow", false},
                 {"Origin Marker", true}};
  QStringList texts;
  for (QAction* action : toolBar()->actions()) {
    if (action->isCheckable()) texts << action->text();
  }
  EXPECT_EQ(texts.size(), 5);
  for (int i = 0; i < 5; ++i) {
    // value(i) gives an empty string past the end, so a missing toggle fails the comparison
    // instead of crashing the test.
    EXPECT_EQ(texts.value(i), toggles[i].text);
    QAction* action = toolBarAction(toggles[i].text);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isChecked(), toggles[i].checked) << toggles[i].text.toStdString();
    EXPECT_FALSE(action->icon().isNull()) << toggles[i].text.toStdString();
  }
  EXPECT_EQ(log->Names(), Names{"InitalStageplayManager"});

  QToolButton* button = viewButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->width(), 80);
  EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
  QStringList entries;
  for (QAction* entry : viewMenu()->actions()) entries << entry->text();
  EXPECT_EQ(entries, (QStringList{"Window layout", "Full Screen"}));

  // The full-screen shortcut sits on the central widget.
  bool shortcut = false;
  for (auto* s : ui()->centralWidget()->findChildren<QShortcut*>()) {
    shortcut |= s->key() == QKeySequence(Qt::CTRL | Qt::Key_F);
  }
  EXPECT_TRUE(shortcut);
}

// The view counts layouts from zero, so an entry for n panes sends n - 1: Quadruple sends 3,
// Single sends 0. Emptying the log before each trigger lets the test demand exactly one call per
// entry.
TEST_F(SceneModule, TheLayoutMenuAsksForOneToFourPanes) {
  const struct {
    QString entry;
    float layout;
  } cases[] = {{"Quadruple", 3}, {"Single", 0}, {"Double", 1}, {"Triple", 2}};
  for (const auto& c : cases) {
    log->Clear();
    QAction* entry = layoutEntry(c.entry);
    ASSERT_NE(entry, nullptr) << c.entry.toStdString();
    entry->trigger();
    const auto calls = log->CallsTo("ChangeViewLayout");
    ASSERT_EQ(calls.size(), 1u) << c.entry.toStdString();
    EXPECT_EQ(calls[0].values, std::vector<float>{c.layout});
  }
}

// Each expected value is the opposite of the toggle's initial state: Background starts checked, so
// its first trigger sends 0, while Shadow starts unchecked and sends 1. The whole log is counted,
// so a toggle that also switched something else would fail.
TEST_F(SceneModule, ToolBarTogglesSwitchTheView) {
  const struct {
    QString action;
    std::string call;
    float visible;
  } cases[] = {{"Background", "ChangeGroundVisible", 0},
               {"Center of Mass", "ChangeCenterOfMessVisible", 0},
               {"Shadow", "ChangeShaowVisible", 1},
               {"Origin Marker", "ChangeOriginMarkerVisible", 0},
               {"Camera Track", "setCameraTraceState", 1}};
  for (const auto& c : cases) {
    log->Clear();
    toolBarAction(c.action)->trigger();
    const auto calls = log->Calls();
    ASSERT_EQ(calls.size(), 1u) << c.call;
    EXPECT_EQ(calls[0].name, c.call);
    EXPECT_EQ(calls[0].values, std::vector<float>{c.visible}) << c.call;
  }
  // Camera Track has to stay the last case, because this reads the log that the loop leaves
  // behind.
  EXPECT_EQ(log->Calls()[0].text, "0") << "camera track without an actor";
}

// Five steps give five calls. Adding the first actor sends its id with the toggle still off, and
// the trigger switches its trace on. Adding the second actor moves the trace there, making the
// first current moves it back, and the last trigger switches it off.
TEST_F(SceneModule, TheCameraTrackFollowsTheCurrentActor) {
  ts::Actor* first = layer.actors.AddActor(new ts::Actor, true);
  toolBarAction("Camera Track")->trigger();
  ts::Actor* second = layer.actors.AddActor(new ts::Actor, true);
  layer.actors.SetCurrentActor(first, true);
  toolBarAction("Camera Track")->trigger();

  std::vector<std::string> traces;
  for (const HostCall& call : log->CallsTo("setCameraTraceState")) {
    traces.push_back((call.values.at(0) != 0 ? "on " : "off ") + call.text);
  }
  const std::string one = std::to_string(first->GetId());
  const std::string two = std::to_string(second->GetId());
  EXPECT_EQ(traces, (Names{"off " + one, "on " + one, "on " + two, "on " + one, "off " + one}));
  EXPECT_NE(one, two);
}

TEST_F(SceneModule, RemovedAndRenamedActorsReachTheView) {
  ts::Actor* actor = layer.actors.AddActor(new ts::Actor, true);
  // Copied before the removal, so the later checks don't touch an actor that the manager has let
  // go.
  const std::int64_t id = actor->GetId();
  actor->SetName("Runner");  // tells the manager's delegates
  layer.actors.RemoveActor(actor, true);

  // Filtering by name leaves out other calls that actor events cause, such as the camera trace
  // sent when an actor is added.
  const auto renamed = log->CallsTo("ChangeActorName");
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].actorId, id);
  EXPECT_EQ(renamed[0].text, "Runner");
  const auto removed = log->CallsTo("RemoveActorById");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].actorId, id);
}

TEST_F(SceneModule, FullScreenTogglesAndTheViewCanLeaveIt) {
  // Index 1 is Full Screen, after Window layout; value() gives null if the menu is shorter.
  QAction* fullScreen = viewMenu()->actions().value(1);
  ASSERT_NE(fullScreen, nullptr);
  fullScreen->trigger();
  EXPECT_TRUE(ui()->isFullScreen());
  widget()->ExitFullScreenState();
  EXPECT_FALSE(ui()->isFullScreen());
  // Leaving a second time must change nothing; a plain toggle would go back to full screen.
  widget()->ExitFullScreenState();
  EXPECT_FALSE(ui()->isFullScreen());
  fullScreen->trigger();
  fullScreen->trigger();
  EXPECT_FALSE(ui()->isFullScreen());
}

// While the module listens, adding an actor alone already sends a camera trace. The one call in
// the log is from making the view at the start, so none of the three events below got through.
TEST_F(SceneModule, UninitialisedItHearsNoMoreActorEvents) {
  created->uninitialize();
  ts::Actor* actor = layer.actors.AddActor(new ts::Actor, true);
  layer.actors.NotifyActorRenamed(actor);
  layer.actors.RemoveActor(actor, true);
  EXPECT_EQ(log->Names(), Names{"InitalStageplayManager"});
}

}  // namespace
