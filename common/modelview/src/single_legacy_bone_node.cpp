/*
 * A draggable bone node that looks like a sensor: its normal painting and its drag image both go
 * to the shared marker functions with its current colour and sensor id.
 */
#include "modelview/single_legacy_bone_node.h"

#include "modelview/sensor_marker.h"

SingleLegacyBoneNode::SingleLegacyBoneNode(const QRectF& rect) : DraggableBoneNode(rect) {}

QString SingleLegacyBoneNode::className() const { return QStringLiteral("SingleLegacyBoneNode"); }

// Asks the base as well, so names it answers to match too.
bool SingleLegacyBoneNode::inherits(const QString& name) const {
  return name == QLatin1String("SingleLegacyBoneNode") || DraggableBoneNode::inherits(name);
}

void SingleLegacyBoneNode::drawDragImage(QPainter* painter, const QRectF& rect) {
  modelview::paintSensorDragImage(painter, rect, currentColor(), sensorId());
}

void SingleLegacyBoneNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  modelview::paintSensorMarker(painter, boundingRect(), currentColor(), sensorId(), 35);
}
