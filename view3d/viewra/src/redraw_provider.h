// What the pane list needs of the widget it lies on.
#pragma once

namespace Viewra {

// Implemented by the GL widget; called by the pane list on the GUI thread.
class IRedrawProvider {
 public:
  // Draws one separator line over the current frame.
  virtual void drawSeparatorLine(bool highlighted, int penWidth, int x1, int y1, int x2,
                                 int y2) = 0;
  // Asks for the views to be placed on their panes again before the next frame.
  virtual void setViewSizeDirty(bool dirty) = 0;
  // Records whether a separator is being dragged (the views then see no presses or motion).
  virtual void setDragging(bool dragging) = 0;
  virtual ~IRedrawProvider() = default;
};

}  // namespace Viewra
