// The candidate sensor map's view: its bone nodes are candidate markers, and a drop exchanges the
// sensors of the marker dropped on and the marker dragged. Nothing reaches the solver here.
#pragma once

#include "modelview/model_view.h"

class TamberCandidateSensorView : public ModelView {
  Q_OBJECT

 public:
  explicit TamberCandidateSensorView(QWidget* parent = nullptr);

  // "BoneNode" makes a candidate marker; every other name is the model view's.
  NodeBase* createNode(const QString& className, const QRectF& rect) override;

 protected:
  // A drop whose target or source names no marker (a text from another program, an id that no
  // marker has) is ignored.
  void dropEvent(QDropEvent* event) override;
};
