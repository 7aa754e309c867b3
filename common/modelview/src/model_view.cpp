/*
 * Builds nodes from class names and indexes them in maps of raw pointers, while the scene owns the
 * nodes. The base class calls createNode(), sets the properties, then calls registerNode(); before
 * it deletes a node it calls unregisterNode(), so that no map keeps a dangling pointer. A drop
 * resolves its two ends, one by position and one by id, and only signals them.
 */
#include "modelview/model_view.h"

#include <QDropEvent>
#include <QMimeData>

#include "modelview/bone_node.h"
#include "modelview/command_node.h"
#include "modelview/single_legacy_bone_node.h"
#include "modelview/text_node.h"

ModelView::ModelView(QWidget* parent) : ModelViewBase(parent) {}

NodeBase* ModelView::createNode(const QString& className, const QRectF& rect) {
  if (className == QLatin1String("CommandNode")) return new CommandNode(rect);
  if (className == QLatin1String("TextNode")) return new TextNode(rect);
  if (className == QLatin1String("BoneNode")) return new BoneNode(rect);
  if (className == QLatin1String("SingleLegacyBoneNode")) return new SingleLegacyBoneNode(rect);
  return nullptr;
}

void ModelView::registerNode(NodeBase* node) {
  // The answer of inherits() decides the static_cast, so a class may say true only for itself and
  // its real bases. The tag or id read here is the key and must stay unchanged until
  // unregisterNode() looks it up again.
  if (node->inherits(QStringLiteral("CommandNode"))) {
    auto* command = static_cast<CommandNode*>(node);
    commandNodes_[command->tag()] = command;
  } else if (node->inherits(QStringLiteral("TextNode"))) {
    auto* text = static_cast<TextNode*>(node);
    textNodes_[text->tag()] = text;
  } else if (node->inherits(QStringLiteral("BoneNode"))) {
    auto* bone = static_cast<BoneNode*>(node);
    boneNodes_[bone->id()] = bone;
  }
}

namespace {

// Removes the entry under key only while it is this node: a later node filed under the same key
// keeps its entry.
template <typename Map, typename Key, typename Node>
void removeEntry(Map& map, const Key& key, const Node* node) {
  const auto found = map.find(key);
  if (found != map.end() && found.value() == node) map.erase(found);
}

}  // namespace

void ModelView::unregisterNode(NodeBase* node) {
  if (node->inherits(QStringLiteral("CommandNode"))) {
    auto* command = static_cast<CommandNode*>(node);
    removeEntry(commandNodes_, command->tag(), command);
  } else if (node->inherits(QStringLiteral("TextNode"))) {
    auto* text = static_cast<TextNode*>(node);
    removeEntry(textNodes_, text->tag(), text);
  } else if (node->inherits(QStringLiteral("BoneNode"))) {
    auto* bone = static_cast<BoneNode*>(node);
    removeEntry(boneNodes_, static_cast<int>(bone->id()), bone);
  }
}

const QList<BoneNode*>& ModelView::boneNodes() {
  // The caller gets a reference to this member, so the next call overwrites the list it still
  // holds.
  boneNodeList_ = boneNodes_.values();
  return boneNodeList_;
}

BoneNode* ModelView::boneNode(int id) const { return boneNodes_.value(id, nullptr); }

BoneNode* ModelView::dropTarget(const QDropEvent* event) const {
  // Only the topmost item counts: a text node lying over a marker gives null.
  return dynamic_cast<BoneNode*>(itemAt(event->pos()));
}

BoneNode* ModelView::dropSource(const QDropEvent* event) const {
  bool isNumber = false;
  const int id = event->mimeData()->text().toInt(&isNumber);
  // toInt() gives 0 on failure; without the flag a dropped "abc" would name the node with id 0.
  return isNumber ? boneNode(id) : nullptr;
}

void ModelView::dropEvent(QDropEvent* event) {
  BoneNode* target = dropTarget(event);
  BoneNode* source = dropSource(event);
  event->acceptProposedAction();
  emit onSwapBoneNode(target, source);
}
