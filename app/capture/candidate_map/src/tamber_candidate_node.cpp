/*
 * Ties a candidate marker's look and its dragging to the sensor id: 0 means empty, and any other
 * id is drawn on the disc and on the drag image.
 */
#include "capture/tamber_candidate_node.h"

#include "modelview/sensor_marker.h"

TamberCandidateNode::TamberCandidateNode(const QRectF& rect) : DraggableBoneNode(rect) {
  setEnabled(true);
  setToolTip(QString());
}

void TamberCandidateNode::drawDragImage(QPainter* painter, const QRectF& rect) {
  modelview::paintSensorDragImage(painter, rect, currentColor(), sensorId());
}

void TamberCandidateNode::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                QWidget* widget) {
  if (sensorId() == 0) {
    BoneNode::paint(painter, option, widget);
    return;
  }
  modelview::paintSensorMarker(painter, boundingRect(), currentColor(), sensorId(), 38);
}

void TamberCandidateNode::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // With id 0 the base class never sees the move, so it cannot start a drag.
  if (sensorId() != 0) DraggableBoneNode::mouseMoveEvent(event);
}
