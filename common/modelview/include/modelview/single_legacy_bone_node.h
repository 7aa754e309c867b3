// A draggable bone node that shows its sensor id, two upper-case hexadecimal digits, in the
// marker.
#pragma once

#include "modelview/draggable_bone_node.h"

class SingleLegacyBoneNode : public DraggableBoneNode {
 public:
  explicit SingleLegacyBoneNode(const QRectF& rect);

  QString className() const override;
  bool inherits(const QString& name) const override;
  void drawDragImage(QPainter* painter, const QRectF& rect) override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
