// The command queue as frames run it, the render switch, the frame timer and leaving full screen.
#include <gtest/gtest.h>

#include <osg/observer_ptr>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>
#include <string>
#include <vector>

#include "support/render_window_fixture.h"
#include "taskora/render_msg.h"

namespace {

class Commands : public RenderWindowTest {
 protected:
  // A command of our own making whose work logs its name when it runs and when it is freed.
  Taskora::TaskCommand* logged(const std::string& name) {
    auto* command = new Taskora::TaskCommand;
    command->setCmdExcImp(
        new Probe([this, name] { ran.push_back(name); }, [this, name] { freed.push_back(name); }));
    return command;
  }
  std::vector<std::string> ran;
  std::vector<std::string> freed;
};

TEST_F(Commands, OneCommandRunsBeforeEachFrameInTheOrderPushed) {
  ASSERT_TRUE(views().pushPreFrameUpdateCmd(logged("first")));
  ASSERT_TRUE(views().pushPreFrameUpdateCmd(logged("second")));
  drawFrame();
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  drawFrame();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  drawFrame();
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Commands, WithRenderingOffCommandsWaitThenRunOnePerFrame) {
  ASSERT_TRUE(views().DisableRenderUpdate());
  views().pushPreFrameUpdateCmd(logged("a"));
  views().pushPreFrameUpdateCmd(logged("b"));
  for (int i = 0; i < 3; ++i) window->drawFrame();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(window->queuedCommandCount(), 2u);
  ASSERT_TRUE(views().EnableRenderUpdate());
  drawFrame();
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  drawFrame();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

// Qt's warnings about swapped buffers, kept while a test listens.
std::vector<std::string> g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && message.contains("swapBuffers")) {
    g_warnings.push_back(message.toStdString());
  }
}

// The window that the host shows paints before the display shows the GL widget inside it: those
// first frames are drawn but not swapped (Qt leaves a swap on a window not shown undefined).
class Start : public RenderWindowTest {
 protected:
  void SetUp() override {
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    RenderWindowTest::SetUp();
    qInstallMessageHandler(previous);
  }
};

TEST_F(Start, NoFrameIsSwappedBeforeTheDisplayShowsTheWidget) {
  EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
  EXPECT_TRUE(gl->windowHandle()->isExposed());
}

TEST_F(Commands, ACommandIsFreedOnceItRanAndItsHostLetItGo) {
  Taskora::TaskCommand* unheld = logged("unheld");
  osg::observer_ptr<Taskora::TaskCommand> watch(unheld);
  osg::ref_ptr<Taskora::TaskCommand> held = logged("held");
  views().pushPreFrameUpdateCmd(unheld);
  views().pushPreFrameUpdateCmd(held.get());
  drawFrame();
  EXPECT_FALSE(watch.valid());
  EXPECT_EQ(freed, std::vector<std::string>{"unheld"});
  drawFrame();
  EXPECT_TRUE(held->getExecEndState());
  EXPECT_EQ(freed.size(), 1u) << "the host still holds it";
  held = nullptr;
  EXPECT_EQ(freed, (std::vector<std::string>{"unheld", "held"}));
}

TEST_F(Commands, ReleasingTheWindowFreesQueuedCommandsWithoutRunningThem) {
  views().pushPreFrameUpdateCmd(logged("x"));
  views().pushPreFrameUpdateCmd(logged("y"));
  Viewra::ViewraQTIns::releaseIns();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(freed, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread(), nullptr);
  EXPECT_EQ(Framewell::SceneCfgShare::instance()->getRootScenNode(), nullptr);
  EXPECT_EQ(host->layout(), nullptr) << "the host can take a new window";
}

TEST_F(Commands, AHostThatGoesFirstTakesTheWindowWithIt) {
  views().pushPreFrameUpdateCmd(logged("orphan"));
  delete host;
  host = nullptr;
  EXPECT_EQ(freed, std::vector<std::string>{"orphan"});
  EXPECT_FALSE(views().EnableRenderUpdate());
  EXPECT_EQ(Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread(), nullptr);
  Viewra::ViewraQTIns::releaseIns();
}

TEST_F(Commands, ACommandInARenderMessageRunsInTheNextFrame) {
  osg::ref_ptr<Taskora::TaskCommand> command = logged("message");
  sceneEvents().userEvent(new Taskora::RenderMsg(command.get()));
  EXPECT_TRUE(ran.empty());
  drawFrame();
  EXPECT_EQ(ran, std::vector<std::string>{"message"});
  EXPECT_TRUE(command->getExecEndState());
}

TEST_F(Commands, ASecondInitialisationChangesNothing) {
  HostWidget other;
  EXPECT_TRUE(views().initalRenderIns(&other));
  EXPECT_EQ(Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread(), window);
  EXPECT_EQ(window->parentWidget(), host);
  EXPECT_EQ(other.layout(), nullptr);
}

TEST_F(Commands, TheTimerDrawsAFrameEvery30Milliseconds) {
  EXPECT_TRUE(timerWasRunning);
  EXPECT_EQ(window->frameTimer().interval(), 30);
  // Its frames run queued commands: wait (generously) for the timer to run one.
  window->frameTimer().start();
  views().pushPreFrameUpdateCmd(logged("timed"));
  QElapsedTimer waited;
  waited.start();
  while (ran.empty() && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ran, std::vector<std::string>{"timed"});
}

TEST_F(Commands, EscapeInTheViewLeavesFullScreenOnce) {
  host->setWindowFlags(Qt::Window);
  host->showFullScreen();
  settle();
  drawFrame();
  clearSceneEvents();

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(gl, &escape);
  drawFrame();  // the views see the key and hand it to the window
  // Leaving full screen is a round trip through the X server: wait (generously) until it is done.
  QElapsedTimer waited;
  waited.start();
  while ((host->isFullScreen() || !host->isVisible()) && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  settle();
  EXPECT_EQ(host->exits, 1);
  EXPECT_EQ(host->windowType(), Qt::SubWindow);
  EXPECT_FALSE(host->isFullScreen());
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->parentWidget(), &frame);
  drawFrame();
  settle();
  EXPECT_EQ(host->exits, 1);
}

}  // namespace
