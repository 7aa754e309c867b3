// A render window made through the library's entry point in a host widget on the test's display.
// Frames are drawn by the tests themselves: the frame timer is stopped once the window stands.
#pragma once

#include <osgGA/EventQueue>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "graphics_window_qt.h"
#include "host_widget.h"
#include "render_window.h"
#include "statura/viewra_state_manager.h"
#include "taskora/cmd_exc_delegate.h"
#include "taskora/task_command.h"
#include "viewra/viewra_qt_ins.h"
#include "window_shown.h"

// Work that records when it ran and when it was freed.
class Probe : public Taskora::ICmdExcDelegate {
 public:
  explicit Probe(std::function<void()> onRun = {}, std::function<void()> onFree = {})
      : ICmdExcDelegate(1, 90, 91, 92), m_onRun(std::move(onRun)), m_onFree(std::move(onFree)) {}
  ~Probe() override {
    if (m_onFree) m_onFree();
  }
  bool prepare() override { return true; }
  bool apply() override {
    if (m_onRun) m_onRun();
    return true;
  }
  bool finish() override { return true; }

 private:
  std::function<void()> m_onRun;
  std::function<void()> m_onFree;
};

class RenderWindowTest : public ::testing::Test {
 protected:
  // The GL widget is the host's size less the window's 1-pixel margin on each side.
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    releaseAll();
    frame.resize(kWidth + 2, kHeight + 2);
    host = new HostWidget(&frame);
    host->setGeometry(0, 0, kWidth + 2, kHeight + 2);
    frame.show();
    ASSERT_TRUE(views().initalRenderIns(host));
    window = static_cast<Viewra::QTWidgetRenderSingleThread*>(
        Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread());
    ASSERT_NE(window, nullptr);
    gl = window->glWidget();
    ASSERT_NE(gl, nullptr);
    timerWasRunning = window->frameTimer().isActive();
    window->frameTimer().stop();
    settleAt(kWidth, kHeight);
    clearSceneEvents();
  }

  void TearDown() override { releaseAll(); }

  static void releaseAll() {
    Viewra::ViewraQTIns::releaseIns();
    Framewell::SceneCfgShare::releaseIns();
    ViewraState::ViewraStateManager::releaseIns();
  }

  static Viewra::ViewraQTIns& views() { return *Viewra::ViewraQTIns::instance(); }
  static const ViewraState::ViewraStateManager& state() {
    return *ViewraState::ViewraStateManager::instance();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Lets Qt lay the window out and the X server show it (within a generous time).
  void settleAt(int glWidth, int glHeight) {
    EXPECT_TRUE(Viewra::waitUntilShown(*gl, QSize(glWidth, glHeight), 10000));
    EXPECT_EQ(gl->size(), QSize(glWidth, glHeight));
    settle();
  }

  // Draws one frame and returns it as the GL widget holds it before the buffers swap.
  QImage drawFrame() {
    gl->requestFrameGrab();
    window->drawFrame();
    return gl->takeFrameGrab().convertToFormat(QImage::Format_RGB32);
  }

  // Queues a command of the given work and draws the frame that runs it.
  QImage runInFrame(const std::function<bool(Taskora::TaskCommand*)>& attach) {
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    EXPECT_TRUE(attach(command.get()));
    EXPECT_TRUE(views().pushPreFrameUpdateCmd(command.get()));
    QImage image = drawFrame();
    EXPECT_TRUE(command->getExecEndState());
    return image;
  }

  void resizeHost(int glWidth, int glHeight) {
    frame.resize(glWidth + 2, glHeight + 2);
    host->resize(glWidth + 2, glHeight + 2);
    settleAt(glWidth, glHeight);
  }

  osgGA::EventQueue& sceneEvents() { return *gl->getGraphicsWindow()->getEventQueue(); }
  void clearSceneEvents() {
    osgGA::EventQueue::Events events;
    sceneEvents().takeEvents(events);
  }
  std::vector<osg::ref_ptr<osgGA::GUIEventAdapter>> takeSceneEvents() {
    osgGA::EventQueue::Events events;
    sceneEvents().takeEvents(events);
    std::vector<osg::ref_ptr<osgGA::GUIEventAdapter>> result;
    for (const auto& event : events) {
      if (osgGA::GUIEventAdapter* adapter = event->asGUIEventAdapter()) {
        // The queue also reports the window's own size changes; the tests look at input only.
        if (adapter->getEventType() != osgGA::GUIEventAdapter::RESIZE) result.emplace_back(adapter);
      }
    }
    return result;
  }

  QWidget frame;  // the host's own parent, as the application's dock is
  HostWidget* host = nullptr;
  Viewra::QTWidgetRenderSingleThread* window = nullptr;
  Viewra::GLWidget* gl = nullptr;
  bool timerWasRunning = false;
};
