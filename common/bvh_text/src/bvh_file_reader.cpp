// ReadBvhFile: the file line by line, each line split into words at white space; every step that
// finds something else than the form asks for ends the read with an empty document.
#include <stdio.h>
#include <stdlib.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bvh_text/bvh_document.h"
#include "bvh_text/bvh_numbers.h"
#include "channel_orders.h"

namespace {

using bvhdocument::axesOf;
using bvhdocument::kOrderAxes;
using Words = std::vector<std::string_view>;

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next word at or after 'at', which moves past it; empty at the end of the line.
std::string_view nextWord(const char*& at, const char* end) {
  while (at < end && isSpace(*at)) ++at;
  const char* start = at;
  while (at < end && !isSpace(*at)) ++at;
  return std::string_view(start, static_cast<std::size_t>(at - start));
}

// The lines of a file in text mode: a carriage return before the line feed belongs to the line
// end (and is white space between words in any case).
class LineReader {
 public:
  explicit LineReader(FILE* file) : file_(file) {}
  ~LineReader() { free(buffer_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line as it stands; false at the end of the file.
  bool nextLine(std::string_view& line) {
    const ssize_t length = getline(&buffer_, &capacity_, file_);
    if (length < 0) return false;
    line = std::string_view(buffer_, static_cast<std::size_t>(length));
    return true;
  }

  // The words of the next line that has any; false at the end of the file. The words stay valid
  // until the next read.
  bool nextWords(Words& words) {
    std::string_view line;
    while (nextLine(line)) {
      words.clear();
      const char* at = line.data();
      const char* end = line.data() + line.size();
      for (std::string_view word = nextWord(at, end); !word.empty(); word = nextWord(at, end)) {
        words.push_back(word);
      }
      if (!words.empty()) return true;
    }
    return false;
  }

 private:
  FILE* file_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

bool holdsWord(const Words& words, std::string_view wanted) {
  for (std::string_view word : words) {
    if (word == wanted) return true;
  }
  return false;
}

// "OFFSET" and three numbers.
bool readOffset(LineReader& lines, Words& words, float offset[3]) {
  if (!lines.nextWords(words) || words[0] != "OFFSET" || words.size() < 4) return false;
  for (int i = 0; i < 3; ++i) {
    if (!readFloatWord(words[1 + static_cast<std::size_t>(i)], offset[i])) return false;
  }
  return true;
}

// Three of the names, each once, give their order; prefix "X", "Y" or "Z" and the suffix.
bool readTriple(const Words& words, std::size_t first, std::string_view suffix,
                ChannelOrder& order) {
  int axes[3];
  for (int i = 0; i < 3; ++i) {
    const std::string_view word = words[first + static_cast<std::size_t>(i)];
    if (word.size() != suffix.size() + 1 || word.substr(1) != suffix) return false;
    if (word[0] < 'X' || word[0] > 'Z') return false;
    axes[i] = word[0] - 'X';
  }
  for (const auto& entry : kOrderAxes) {
    if (entry.axes[0] == axes[0] && entry.axes[1] == axes[1] && entry.axes[2] == axes[2]) {
      order = entry.order;
      return true;
    }
  }
  return false;
}

// "CHANNELS 3" and three rotation names, or "CHANNELS 6", three position and three rotation names.
bool readChannels(LineReader& lines, Words& words, ChannelOrder& positions,
                  ChannelOrder& rotations) {
  if (!lines.nextWords(words) || words[0] != "CHANNELS" || words.size() < 2) return false;
  std::int32_t count = 0;
  if (!readIntWord(words[1], count) || (count != 3 && count != 6)) return false;
  if (words.size() != 2 + static_cast<std::size_t>(count)) return false;
  positions = kNoChannels;
  if (count == 6 && !readTriple(words, 2, "position", positions)) return false;
  return readTriple(words, count == 6 ? 5 : 2, "rotation", rotations);
}

// The head of a joint block: "{", OFFSET and CHANNELS. A new node with them, for the caller to
// attach; null when the head leaves the form.
std::unique_ptr<BvhNode> readJointHead(LineReader& lines, Words& words) {
  if (!lines.nextWords(words) || !holdsWord(words, "{")) return nullptr;
  auto node = std::make_unique<BvhNode>();
  if (!readOffset(lines, words, node->offset)) return nullptr;
  if (!readChannels(lines, words, node->positionOrder, node->rotationOrder)) return nullptr;
  return node;
}

// "{", OFFSET, "}" of an end site.
bool readEndSite(LineReader& lines, Words& words, BvhNode* parent) {
  float offset[3];
  if (!lines.nextWords(words) || !holdsWord(words, "{")) return false;
  if (!readOffset(lines, words, offset)) return false;
  if (!lines.nextWords(words) || !holdsWord(words, "}")) return false;
  auto* site = new BvhNode(parent);
  site->isEndSite = true;
  site->name = "EndSite";
  for (int i = 0; i < 3; ++i) site->offset[i] = offset[i];
  return true;
}

// The root's block and every block inside it, without recursion.
std::unique_ptr<BvhNode> readHierarchy(LineReader& lines, Words& words) {
  std::unique_ptr<BvhNode> root = readJointHead(lines, words);
  if (root == nullptr) return nullptr;
  root->name = "Hips";
  std::vector<BvhNode*> open{root.get()};
  while (!open.empty()) {
    if (!lines.nextWords(words)) return nullptr;
    if (words[0] == "}") {
      open.pop_back();
    } else if (words[0] == "JOINT" && words.size() >= 2) {
      std::string name(words[1]);
      std::unique_ptr<BvhNode> child = readJointHead(lines, words);
      if (child == nullptr) return nullptr;
      child->name = std::move(name);
      open.back()->addChild(child.get());
      open.push_back(child.release());
    } else if (words[0] == "End" && words.size() >= 2) {
      if (!readEndSite(lines, words, open.back())) return nullptr;
    } else {
      return nullptr;
    }
  }
  return root;
}

// "Frames:" and a number, or "Frames", ":" and a number; the number is not used.
bool readFrameCount(LineReader& lines, Words& words) {
  if (!lines.nextWords(words)) return false;
  std::int32_t count = 0;
  if (words.size() >= 2 && words[0] == "Frames:") return readIntWord(words[1], count);
  return words.size() >= 3 && words[0] == "Frames" && words[1] == ":" &&
         readIntWord(words[2], count);
}

// "Frame Time:" and a number, or "Frame Time :" and a number.
bool readFrameTime(LineReader& lines, Words& words, float& frameTime) {
  if (!lines.nextWords(words) || words[0] != "Frame" || words.size() < 3) return false;
  if (words[1] == "Time:") return readFloatWord(words[2], frameTime);
  return words.size() >= 4 && words[1] == "Time" && words[2] == ":" &&
         readFloatWord(words[3], frameTime);
}

// The numbers of a frame line in column order; the first word that is no number and every word
// after it read as 0.
void readFrameNumbers(std::string_view line, std::vector<float>& numbers) {
  numbers.clear();
  const char* at = line.data();
  const char* end = line.data() + line.size();
  bool done = false;
  for (std::string_view word = nextWord(at, end); !word.empty(); word = nextWord(at, end)) {
    float value = 0;
    if (!done && !readFloatWord(word, value)) {
      done = true;
      value = 0;
    }
    numbers.push_back(value);
  }
}

void readMotion(LineReader& lines, BvhNode* root) {
  const std::vector<BvhNode*> nodes = CollectMotionNodes(root);
  std::vector<float> numbers;
  std::string_view line;
  while (lines.nextLine(line)) {
    readFrameNumbers(line, numbers);
    if (!numbers.empty()) appendFrameValues(nodes, numbers.data(), numbers.size());
  }
}

BvhDocument readDocument(FILE* file) {
  BvhDocument document;
  LineReader lines(file);
  Words words;
  bool started = false;
  while (!started && lines.nextWords(words)) started = holdsWord(words, "HIERARCHY");
  if (!started || !lines.nextWords(words) || !holdsWord(words, "Hips")) return document;
  std::unique_ptr<BvhNode> root = readHierarchy(lines, words);
  if (root == nullptr) return document;
  if (!lines.nextWords(words) || words[0] != "MOTION") return document;
  float frameTime = 0;
  if (!readFrameCount(lines, words) || !readFrameTime(lines, words, frameTime)) return document;
  readMotion(lines, root.get());
  if (ferror(file) != 0) return document;
  document.root = std::move(root);
  document.frameTime = frameTime;
  return document;
}

}  // namespace

void appendFrameValues(const std::vector<BvhNode*>& nodes, const float* numbers,
                       std::size_t count) {
  std::size_t next = 0;
  // One triple of the line, stored in X, Y, Z order; a triple of no known order is read and
  // dropped.
  const auto storeTriple = [&](ChannelOrder order, std::vector<float>& values) {
    float read[3];
    for (float& value : read) value = next < count ? numbers[next++] : 0.0f;
    const int* axes = axesOf(order);
    if (axes == nullptr) return;
    float stored[3];
    for (int i = 0; i < 3; ++i) stored[axes[i]] = read[i];
    values.insert(values.end(), stored, stored + 3);
  };
  for (BvhNode* node : nodes) {
    if (node->positionOrder != kNoChannels) storeTriple(node->positionOrder, node->values);
    storeTriple(node->rotationOrder, node->values);
  }
}

BvhDocument ReadBvhFile(const std::string& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "r"), &fclose);
  if (file == nullptr) return BvhDocument();
  setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);
  return readDocument(file.get());
}

BvhDocument readBvhText(std::string_view text) {
  if (text.empty()) return BvhDocument();
  // The reader's lines come from a stream; one over the text reads it without a copy.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(
      fmemopen(const_cast<char*>(text.data()), text.size(), "r"), &fclose);
  if (file == nullptr) return BvhDocument();
  return readDocument(file.get());
}
