// The 3D view's render window for a Qt host: the entry point of the Viewra library.
#pragma once

#include <QPointer>

#include "commora/records.h"
#include "viewra/viewra_export.h"

class QWidget;

namespace Taskora {
class TaskCommand;
}

namespace Viewra {

class QTWidgetRenderSingleThread;

// One per process. The host creates the render window inside a widget of its own, then changes
// the scene only through task commands: the Change... calls attach the work to a command the host
// made, and pushPreFrameUpdateCmd queues it; the window runs at most one queued command before each
// frame, on the GUI thread, and then lets go of it.
//
// Threads: pushPreFrameUpdateCmd may be called from any thread; everything else on the GUI thread.
// instance and releaseIns are not guarded against each other.
class VIEWRA_EXPORT ViewraQTIns {
 public:
  // The singleton, made (without a window) on the first call.
  static ViewraQTIns* instance();
  // Deletes the singleton and its window; commands still queued are freed without running.
  static void releaseIns();

  ViewraQTIns(const ViewraQTIns&) = delete;
  ViewraQTIns& operator=(const ViewraQTIns&) = delete;

  // Creates the render window filling the parent, which must be an empty widget without a layout
  // (the window sets one). True when the window already exists, even if its set-up failed.
  bool initalRenderIns(QWidget* parent);

  // Queues the command, taking a reference to it: a command the host does not hold itself is freed
  // once it has run. False (and the command stays the caller's) without a window or command.
  bool pushPreFrameUpdateCmd(Taskora::TaskCommand* command);

  // Frames are drawn only while rendering is on; queued commands wait meanwhile. False without a
  // window.
  bool EnableRenderUpdate();
  bool DisableRenderUpdate();

  // Changes nothing; true when the window exists.
  bool ViewResize(int width, int height);
  // Queues a command that places every view on its pane again. Always true.
  bool ViewResize();

  // Attach the work to the caller's command (which then runs it or queues it); false for a null
  // command. ChangeViewLayout also needs the window, whose pixel ratio the views use.
  bool ChangeViewLayout(Commora::ViewLayout layout, Taskora::TaskCommand* command);
  bool ChangeGroundVisible(bool visible, Taskora::TaskCommand* command);
  bool ChangeShadowVisible(bool visible, Taskora::TaskCommand* command);
  bool ChangeOriginMarkerVisible(bool visible, Taskora::TaskCommand* command);
  bool ChangeCenterOfMassShow(bool show, Taskora::TaskCommand* command);

 private:
  ViewraQTIns();
  virtual ~ViewraQTIns();

  // Owned; a host widget that goes first takes its child window with it, and this turns null.
  QPointer<QTWidgetRenderSingleThread> m_renderWindow;
};

}  // namespace Viewra
