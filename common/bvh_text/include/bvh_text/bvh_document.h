// A whole BVH file in memory: a tree of nodes that carry their own motion values. ReadBvhFile
// fills it from a file, WriteBvhFile writes it back in one fixed layout. Trees are walked without
// recursion, so a file's nesting depth costs heap, not stack. One owner, one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The order of one triple of channels in the file, as a bit value; 0 when the triple is absent.
enum ChannelOrder : std::uint32_t {
  kNoChannels = 0,
  kOrderXYZ = 1,
  kOrderXZY = 2,
  kOrderYXZ = 4,
  kOrderYZX = 8,
  kOrderZXY = 16,
  kOrderZYX = 32,
};

// One ROOT, JOINT or End Site. A node owns its children; it is destroyed by its parent, or by its
// owner when it has none.
class BvhNode {
 public:
  // An empty node, appended to the parent's children when a parent is given.
  explicit BvhNode(BvhNode* parent = nullptr);
  // Detaches the node from its parent, then destroys its children.
  ~BvhNode();
  BvhNode(const BvhNode&) = delete;
  BvhNode& operator=(const BvhNode&) = delete;

  // Takes the node from its old parent and appends it here (nothing happens when this node
  // already is its parent, or when the node is this one or one of its ancestors).
  void addChild(BvhNode* node);
  // Detaches the node and clears its parent; the caller owns it then.
  void removeChild(BvhNode* node);
  // The number of ancestors: 0 for the root.
  int depth() const;
  // values / 6 with position channels, else values / 3.
  std::size_t frameCount() const;

  bool isEndSite = false;
  BvhNode* parent = nullptr;
  std::string name;  // end sites read from a file are named "EndSite"
  ChannelOrder positionOrder = kNoChannels;
  ChannelOrder rotationOrder = kNoChannels;
  float offset[3] = {};
  std::vector<BvhNode*> children;  // owned, in file order
  // Per frame three rotation values, or three position values and then three rotation values;
  // each triple in X, Y, Z order whatever the file's order. Every node of a document that is not
  // an end site holds the same number of frames.
  std::vector<float> values;
};

struct BvhDocument {
  // Replaces (and destroys) the root.
  void setRoot(std::unique_ptr<BvhNode> node) { root = std::move(node); }
  // Destroys the root; the frame time becomes 0.
  void clear() {
    root.reset();
    frameTime = 0;
  }

  std::unique_ptr<BvhNode> root;  // null when empty or after a failed read
  float frameTime = 0;            // seconds per frame
};

// The nodes that carry channels, in depth-first pre-order: every node but the end sites (and what
// hangs under them). Empty when the root is null or an end site.
std::vector<BvhNode*> CollectMotionNodes(BvhNode* root);

// Reads a BVH file whose root joint is "Hips" (the path in the local 8-bit encoding); an empty
// document (null root, frame time 0) when the file cannot be read or leaves the form: joint blocks
// of "{", an OFFSET line, a CHANNELS line of 3 rotation channels or 3 position and 3 rotation
// channels, JOINT and End Site blocks, "}"; then "MOTION", "Frames:", "Frame Time:" and one line
// per frame. A frame line with fewer numbers than channels reads the missing ones as 0; numbers
// beyond the channels are ignored. The frame count of the file is not used: every line is a frame.
BvhDocument ReadBvhFile(const std::string& path);
// Reads BVH text held in memory as ReadBvhFile reads a file.
BvhDocument readBvhText(std::string_view text);
// Appends one frame line to the nodes' values as ReadBvhFile stores it: 'count' numbers in the
// file's column order, taken by the nodes (CollectMotionNodes) triple by triple; the numbers a
// node lacks are 0, numbers beyond the nodes' channels are dropped.
void appendFrameValues(const std::vector<BvhNode*>& nodes, const float* numbers, std::size_t count);

// Writes the document (replacing the file): four blanks of indentation per level, "ROOT Hips"
// whatever the root's name, numbers in fixed notation with 8 decimals (10 for an OFFSET's z),
// "Frames:" from the root's values. False when the document is empty (no file is made), the file
// cannot be made or a write fails; a partly written file stays.
bool WriteBvhFile(const BvhDocument& document, const std::string& path);
