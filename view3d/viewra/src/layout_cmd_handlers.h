// The layout commands: split the view into one to four panes, and place the views on their panes
// again after a size change.
#pragma once

#include "commora/records.h"
#include "taskora/cmd_exc_delegate.h"

namespace Viewra {

// Lays out the panes of a layout (prepare) and gives each pane its view (apply): the main view
// takes pane 0, the others get views of their own.
class ViewControlForQTCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  ViewControlForQTCmdExcHandler(Commora::ViewLayout layout, double pixelRatio)
      : ICmdExcDelegate(0, 5, 6, 7), m_layout(layout), m_pixelRatio(pixelRatio) {}
  bool prepare() override;
  bool apply() override;
  bool finish() override { return true; }
  Commora::ViewLayout layout() const { return m_layout; }
  double pixelRatio() const { return m_pixelRatio; }

 private:
  Commora::ViewLayout m_layout;
  double m_pixelRatio;
};

// Places every view on its pane again.
class ViewSizeChangeExcHandler : public Taskora::ICmdExcDelegate {
 public:
  ViewSizeChangeExcHandler() : ICmdExcDelegate(0, 35, 36, 37) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override { return true; }
};

}  // namespace Viewra
