// WriteBvhFile: the hierarchy in blocks of four-blank indentation, then the motion, one line per
// frame, every line ended by a line feed.
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bvh_text/bvh_document.h"
#include "bvh_text/float_text.h"
#include "channel_orders.h"

namespace {

using bvhdocument::axesOf;

const char* const kPositionNames[] = {"Xposition", "Yposition", "Zposition"};
const char* const kRotationNames[] = {"Xrotation", "Yrotation", "Zrotation"};

class LineWriter {
 public:
  explicit LineWriter(FILE* file) : file_(file) {}

  // The line and its line feed; false when the write failed (then and after).
  bool put(std::string& line) {
    line += '\n';
    put(line.data(), line.size());
    line.clear();
    return ok_;
  }
  // Text as it stands.
  void put(const char* text, std::size_t size) {
    if (ok_ && fwrite(text, 1, size, file_) != size) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  FILE* file_;
  bool ok_ = true;
};

// The value in fixed notation with that many decimals, as printf's "%.Nf" writes it.
void appendFixed(std::string& line, float value, int decimals) {
  char text[ck::maxFloatFixedText(ck::kMaxFloatFixedDecimals)];
  line.append(text, ck::writeFloatFixed(text, value, decimals));
}

void indent(std::string& line, int levels) {
  line.append(static_cast<std::size_t>(levels) * 4, ' ');
}

void appendChannels(std::string& line, const BvhNode& node) {
  line += "CHANNELS ";
  if (node.positionOrder != kNoChannels) {
    line += "6 ";
    if (const int* axes = axesOf(node.positionOrder)) {
      for (int i = 0; i < 3; ++i) (line += kPositionNames[axes[i]]) += ' ';
    }
  } else {
    line += "3 ";
  }
  if (const int* axes = axesOf(node.rotationOrder)) {
    for (int i = 0; i < 3; ++i) {
      if (i > 0) line += ' ';
      line += kRotationNames[axes[i]];
    }
  }
}

// The block of a node and of everything under it, without recursion.
bool writeBlocks(LineWriter& out, const BvhNode& root) {
  std::string line;
  // Each open block with the index of its next child.
  std::vector<std::pair<const BvhNode*, std::size_t>> open;
  // A node's depth is the root's and the blocks open above it.
  const int rootDepth = root.depth();
  const auto openBlock = [&](const BvhNode& node) {
    const int depth = rootDepth + static_cast<int>(open.size());
    indent(line, depth);
    line += '{';
    out.put(line);
    indent(line, depth + 1);
    line += "OFFSET ";
    appendFixed(line, node.offset[0], 8);
    line += ' ';
    appendFixed(line, node.offset[1], 8);
    line += ' ';
    appendFixed(line, node.offset[2], 10);
    out.put(line);
    if (!node.isEndSite) {
      indent(line, depth + 1);
      appendChannels(line, node);
      out.put(line);
    }
    open.emplace_back(&node, 0);
  };
  openBlock(root);
  while (!open.empty() && out.ok()) {
    auto& [node, next] = open.back();
    const int depth = rootDepth + static_cast<int>(open.size()) - 1;
    if (next == node->children.size()) {
      indent(line, depth);
      line += '}';
      out.put(line);
      open.pop_back();
      continue;
    }
    const BvhNode& child = *node->children[next++];
    indent(line, depth + 1);
    if (child.isEndSite) {
      line += "End Site";
    } else {
      (line += "JOINT ") += child.name;
    }
    out.put(line);
    openBlock(child);
  }
  return out.ok();
}

// One triple of frame f in the order's sequence at out; values a node lacks are written as 0.
char* writeTriple(char* out, const BvhNode& node, std::size_t first, ChannelOrder order) {
  const int* axes = axesOf(order);
  if (axes == nullptr) return out;
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = first + static_cast<std::size_t>(axes[i]);
    out = ck::writeFloatFixed(out, at < node.values.size() ? node.values[at] : 0.0f, 8);
    *out++ = ' ';
  }
  return out;
}

// The frame lines begin to end into text (replacing what it held).
void formatFrames(const std::vector<BvhNode*>& nodes, std::size_t begin, std::size_t end,
                  std::vector<char>& text) {
  // Room for six numbers of each node a line, each with its blank, and the line feed.
  constexpr std::size_t kNumberRoom = ck::maxFloatFixedText(8) + 1;
  text.resize((nodes.size() * 6 * kNumberRoom + 1) * (end - begin));
  char* at = text.data();
  for (std::size_t f = begin; f < end; ++f) {
    for (const BvhNode* node : nodes) {
      if (node->positionOrder != kNoChannels) {
        at = writeTriple(at, *node, f * 6, node->positionOrder);
        at = writeTriple(at, *node, f * 6 + 3, node->rotationOrder);
      } else {
        at = writeTriple(at, *node, f * 3, node->rotationOrder);
      }
    }
    *at++ = '\n';
  }
  text.resize(static_cast<std::size_t>(at - text.data()));
}

bool writeMotion(LineWriter& out, const BvhDocument& document) {
  std::string line;
  line = "MOTION";
  out.put(line);
  out.put(line);
  const std::size_t frames = document.root->frameCount();
  (line += "Frames: ") += std::to_string(static_cast<unsigned long long>(frames));
  out.put(line);
  line += "Frame Time: ";
  appendFixed(line, document.frameTime, 8);
  if (!out.put(line)) return false;
  const std::vector<BvhNode*> nodes = CollectMotionNodes(document.root.get());
  // Blocks of frames are formatted side by side, each worker into its own buffer, and written in
  // their order once all of a round are done.
  constexpr std::size_t kBlockFrames = 2048;
  const std::size_t cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  const std::size_t workerCount = std::min(cores, (frames + kBlockFrames - 1) / kBlockFrames);
  std::vector<std::vector<char>> blocks(std::max<std::size_t>(1, workerCount));
  for (std::size_t first = 0; first < frames && out.ok(); first += kBlockFrames * blocks.size()) {
    const auto block = [&](std::size_t b) {
      const std::size_t begin = std::min(frames, first + b * kBlockFrames);
      formatFrames(nodes, begin, std::min(frames, begin + kBlockFrames), blocks[b]);
    };
    {
      // Each thread writes only its own buffer and reads the document; joined below.
      std::vector<std::thread> workers;
      for (std::size_t b = 1; b < blocks.size(); ++b) workers.emplace_back(block, b);
      block(0);
      for (std::thread& worker : workers) worker.join();
    }
    for (const std::vector<char>& text : blocks) out.put(text.data(), text.size());
  }
  return out.ok();
}

}  // namespace

bool WriteBvhFile(const BvhDocument& document, const std::string& path) {
  if (document.root == nullptr) return false;
  FILE* file = fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  setvbuf(file, nullptr, _IOFBF, 1 << 20);
  LineWriter out(file);
  std::string line = "HIERARCHY";
  out.put(line);
  line = "ROOT Hips";
  const bool written =
      out.put(line) && writeBlocks(out, *document.root) && writeMotion(out, document);
  const bool closed = fclose(file) == 0;
  return written && closed;
}
