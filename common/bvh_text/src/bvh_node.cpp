/*
 * Links nodes into a tree in which a parent owns its children, so deleting a node deletes its
 * subtree. addChild and removeChild change the child list and the parent pointer together; the
 * destructor and both walks rely on that agreement.
 */
#include <algorithm>

#include "bvh_text/bvh_document.h"

BvhNode::BvhNode(BvhNode* parentNode) {
  if (parentNode != nullptr) parentNode->addChild(this);
}

BvhNode::~BvhNode() {
  if (parent != nullptr) parent->removeChild(this);
  // The subtree goes without recursion: each node is emptied before it is deleted.
  std::vector<BvhNode*> doomed = std::move(children);
  children.clear();
  while (!doomed.empty()) {
    BvhNode* node = doomed.back();
    doomed.pop_back();
    doomed.insert(doomed.end(), node->children.begin(), node->children.end());
    // Without children or parent, the node's own destructor neither deletes nodes already in
    // doomed nor calls a parent that is gone.
    node->children.clear();
    node->parent = nullptr;
    delete node;
  }
}

void BvhNode::addChild(BvhNode* node) {
  if (node == nullptr || node->parent == this || node == this) return;
  // An ancestor would close the tree into a ring; a node without children is none.
  if (!node->children.empty()) {
    for (const BvhNode* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
      if (ancestor == node) return;
    }
  }
  if (node->parent != nullptr) node->parent->removeChild(node);
  node->parent = this;
  children.push_back(node);
}

// Deletes nothing: a detached node is the caller's to attach or delete.
void BvhNode::removeChild(BvhNode* node) {
  const auto found = std::find(children.begin(), children.end(), node);
  if (found == children.end()) return;
  children.erase(found);
  node->parent = nullptr;
}

int BvhNode::depth() const {
  int ancestors = 0;
  for (const BvhNode* node = parent; node != nullptr; node = node->parent) ++ancestors;
  return ancestors;
}

std::size_t BvhNode::frameCount() const {
  // Division drops an unfinished frame: 13 values with positions give 2.
  return positionOrder != kNoChannels ? values.size() / 6 : values.size() / 3;
}

std::vector<BvhNode*> CollectMotionNodes(BvhNode* root) {
  std::vector<BvhNode*> nodes;
  std::vector<BvhNode*> open;
  if (root != nullptr) open.push_back(root);
  while (!open.empty()) {
    BvhNode* node = open.back();
    open.pop_back();
    if (node->isEndSite) continue;
    nodes.push_back(node);
    // Reversed, so the first child is popped first and its whole branch precedes its siblings.
    open.insert(open.end(), node->children.rbegin(), node->children.rend());
  }
  return nodes;
}
