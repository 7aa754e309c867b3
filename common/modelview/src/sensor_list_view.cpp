/*
 * Sets each bone node registered with this list view to level 3 and hides it before the normal
 * registration.
 */
#include "modelview/sensor_list_view.h"

#include "modelview/bone_node.h"

SensorListView::SensorListView(QWidget* parent) : ModelView(parent) {}

void SensorListView::registerNode(NodeBase* node) {
  if (node != nullptr && node->inherits(QStringLiteral("BoneNode"))) {
    auto* bone = static_cast<BoneNode*>(node);
    bone->setLevel(3);
    bone->hide();
  }
  ModelView::registerNode(node);
}
