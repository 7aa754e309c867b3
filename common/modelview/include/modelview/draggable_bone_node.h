// A bone node that can be dragged onto another: the drag carries the node's id as text and shows
// the node's drag image. It accepts every drag that enters it; what a drop does is the view's.
#pragma once

#include "modelview/bone_node.h"

class DraggableBoneNode : public BoneNode {
 public:
  explicit DraggableBoneNode(const QRectF& rect);

  QString className() const override;
  bool inherits(const QString& name) const override;

  // Paints the node into a picture of its bounding rectangle's size for the drag.
  virtual void drawDragImage(QPainter* painter, const QRectF& rect) = 0;

 protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
  // Keeps the press, so that the node receives the moves that follow.
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  // Starts the drag and returns when it ends.
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
};
