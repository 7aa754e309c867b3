// A marker of the candidate sensor map: enabled from the start, it shows its sensor id and can be
// dragged only while it carries one; an empty marker still takes drops. It keeps the class name
// of a draggable bone node.
#pragma once

#include "modelview/draggable_bone_node.h"

class TamberCandidateNode : public DraggableBoneNode {
 public:
  explicit TamberCandidateNode(const QRectF& rect);

  void drawDragImage(QPainter* painter, const QRectF& rect) override;
  // With a sensor: the disc and its id; without one: the plain grey disc.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
};
