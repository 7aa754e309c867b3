// The render window: a widget that fills its host widget with the GL widget and is at the same time
// the composite viewer that draws the scene into it, one frame every 30 ms.
#pragma once

#include <osgViewer/CompositeViewer>

#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstddef>

#include "actor_framing.h"
#include "render_command_queue.h"

namespace Taskora {
class TaskCommand;
}

namespace Viewra {

class GLWidget;

// Threads: everything runs on the GUI thread (the viewer is single-threaded) except
// pushPreFrameUpdateCmd, which any thread may call.
class QTWidgetRenderSingleThread : public QWidget, public osgViewer::CompositeViewer {
  Q_OBJECT

 public:
  // The frame period of the timer.
  static constexpr int kFrameIntervalMs = 30;
  // How long an idle frame waits for a command to arrive.
  static constexpr std::chrono::microseconds kCommandWait{1000};

  // The window covers its parent; the flags are ignored (it is always frameless).
  QTWidgetRenderSingleThread(QWidget* parent, Qt::WindowFlags flags = {},
                             ThreadingModel threadingModel = SingleThreaded);
  ~QTWidgetRenderSingleThread() override;

  // Builds the scene, the graphics window with its GL widget and the main view, fills the parent,
  // realises the viewer and starts the frame timer. False without a parent, when the scene cannot
  // be built or when the graphics window brings no GL widget of ours.
  bool initialize();

  // Any thread. Queues the command for one of the next frames (taking a reference to it).
  bool pushPreFrameUpdateCmd(Taskora::TaskCommand* command);

  void setRenderEnabled(bool enabled) { m_renderEnabled = enabled; }
  bool renderEnabled() const { return m_renderEnabled; }

  // One frame: places the views when their sizes changed, runs at most one queued command and
  // draws. Nothing while rendering is off. The timer reaches it through paintEvent.
  void drawFrame();

  double devicePixelRatioAtStart() const { return m_devicePixelRatio; }
  GLWidget* glWidget() const { return m_glWidget; }
  QTimer& frameTimer() { return m_frameTimer; }
  std::size_t queuedCommandCount() const { return m_commands.size(); }

 signals:
  // The user pressed Escape in the 3D view.
  void ExitFullScreenState();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The scene's update, then the first look at actors that have just come into view.
  void updateTraversal() override;

 private:
  void unregister();

  QTimer m_frameTimer;
  ThreadingModel m_threadingModel;
  QWidget* m_parent;
  QPointer<QLayout> m_parentLayout;  // the layout that puts this window into its parent
  GLWidget* m_glWidget = nullptr;    // a child of this widget
  RenderCommandQueue m_commands;
  ActorFraming m_framing;
  bool m_renderEnabled = false;
  double m_devicePixelRatio;
};

}  // namespace Viewra
