// The concrete model view: it makes the template's command, text, bone and single-legacy bone
// nodes and files them, command and text nodes by tag and bone nodes by id, so that its owner can
// address them. A drop on one of its draggable nodes reports the two nodes concerned and changes
// nothing. GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "modelview/model_view_base.h"

class BoneNode;
class CommandNode;
class TextNode;

class ModelView : public ModelViewBase {
  Q_OBJECT

 public:
  explicit ModelView(QWidget* parent = nullptr);

  // "CommandNode", "TextNode", "BoneNode" and "SingleLegacyBoneNode"; null for other names.
  NodeBase* createNode(const QString& className, const QRectF& rect) override;
  // Files the node under its tag (command, text) or its id (bone nodes); a node filed under the
  // same key before is replaced in the map and stays in the scene.
  void registerNode(NodeBase* node) override;
  void unregisterNode(NodeBase* node) override;

  // Every filed bone node in ascending id order; rebuilt on every call.
  const QList<BoneNode*>& boneNodes();
  // Null when no node is filed under id.
  BoneNode* boneNode(int id) const;

 signals:
  // A drop: the bone node under the drop position and the one filed under the dropped id, each
  // null when there is none.
  void onSwapBoneNode(BoneNode* pBoneNode1, BoneNode* pBoneNode2);

 protected:
  void dropEvent(QDropEvent* event) override;
  // The bone node under a drop and the one the drop names; either may be null.
  BoneNode* dropTarget(const QDropEvent* event) const;
  BoneNode* dropSource(const QDropEvent* event) const;

 private:
  QMap<QString, TextNode*> textNodes_;
  QMap<QString, CommandNode*> commandNodes_;
  QMap<int, BoneNode*> boneNodes_;
  QList<BoneNode*> boneNodeList_;
};
