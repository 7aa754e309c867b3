#include "export/biped_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "bvh_text/bvh_document.h"
#include "bvh_text/bvh_numbers.h"

const BipedJointRename BipedJointNameTable[58] = {
    {"LeftUpLeg", "LeftHip"},
    {"LeftLeg", "LeftKnee"},
    {"LeftFoot", "LeftAnkle"},
    {"RightUpLeg", "RightHip"},
    {"RightLeg", "RightKnee"},
    {"RightFoot", "RightAnkle"},
    {"Spine1", "Chest2"},
    {"Spine2", "Chest3"},
    {"Spine3", "Chest4"},
    {"Spine", "Chest"},
    {"LeftShoulder", "LeftCollar"},
    {"LeftArm", "LeftShoulder"},
    {"LeftForeArm", "LeftElbow"},
    {"LeftHand", "LeftWrist"},
    {"LeftHandThumb1", "LeftFinger0"},
    {"LeftHandThumb2", "LeftFinger01"},
    {"LeftHandThumb3", "LeftFinger02"},
    {"LeftInHandIndex", "LeftFinger1"},
    {"LeftHandIndex1", "LeftFinger11"},
    {"LeftHandIndex2", "LeftFinger12"},
    {"LeftHandIndex3", "LeftFinger1Nub"},
    {"LeftInHandMiddle", "LeftFinger2"},
    {"LeftHandMiddle1", "LeftFinger21"},
    {"LeftHandMiddle2", "LeftFinger22"},
    {"LeftHandMiddle3", "LeftFinger2Nub"},
    {"LeftInHandRing", "LeftFinger3"},
    {"LeftHandRing1", "LeftFinger31"},
    {"LeftHandRing2", "LeftFinger32"},
    {"LeftHandRing3", "LeftFinger3Nub"},
    {"LeftInHandPinky", "LeftFinger4"},
    {"LeftHandPinky1", "LeftFinger41"},
    {"LeftHandPinky2", "LeftFinger42"},
    {"LeftHandPinky3", "LeftFinger4Nub"},
    {"RightShoulder", "RightCollar"},
    {"RightArm", "RightShoulder"},
    {"RightForeArm", "RightElbow"},
    {"RightHand", "RightWrist"},
    {"RightHandThumb1", "RightFinger0"},
    {"RightHandThumb2", "RightFinger01"},
    {"RightHandThumb3", "RightFinger02"},
    {"RightInHandIndex", "RightFinger1"},
    {"RightHandIndex1", "RightFinger11"},
    {"RightHandIndex2", "RightFinger12"},
    {"RightHandIndex3", "RightFinger1Nub"},
    {"RightInHandMiddle", "RightFinger2"},
    {"RightHandMiddle1", "RightFinger21"},
    {"RightHandMiddle2", "RightFinger22"},
    {"RightHandMiddle3", "RightFinger2Nub"},
    {"RightInHandRing", "RightFinger3"},
    {"RightHandRing1", "RightFinger31"},
    {"RightHandRing2", "RightFinger32"},
    {"RightHandRing3", "RightFinger3Nub"},
    {"RightInHandPinky", "RightFinger4"},
    {"RightHandPinky1", "RightFinger41"},
    {"RightHandPinky2", "RightFinger42"},
    {"RightHandPinky3", "RightFinger4Nub"},
    {"Neck", "Neck"},
    {"Head", "Head"},
};

namespace {

// The value columns of a frame line: the root's six, then three per joint.
constexpr int kLineValues = 180;
constexpr int kRightArmColumn = 45;
constexpr int kRightSectionColumn = 48;
constexpr int kLeftArmColumn = 114;
constexpr int kLeftSectionColumn = 117;
constexpr int kSectionJoints = 21;  // forearm, hand and the 19 finger joints

// Lines of a forearm section, counted from its JOINT line (0): the joints' OFFSET lines (their
// CHANNELS lines follow each), and the five finger tips' end-site OFFSET lines, the last of which
// closes the section.
constexpr int kJointOffsetLines[] = {2,  6,  10, 14, 18, 29, 33,  37,  41,  53, 57,
                                     61, 65, 77, 81, 85, 89, 101, 105, 109, 113};
constexpr int kTipOffsetLines[] = {22, 45, 69, 93, 117};
constexpr int kSectionLastLine = 117;

const char* const kRotationNames[] = {"Xrotation", "Yrotation", "Zrotation"};

const char* const kFingerNubs[] = {"LeftFinger1Nub",  "LeftFinger2Nub",  "LeftFinger3Nub",
                                   "LeftFinger4Nub",  "RightFinger1Nub", "RightFinger2Nub",
                                   "RightFinger3Nub", "RightFinger4Nub"};

// White space of the C locale, looked up: the frame lines' ten million words are split here.
struct SpaceTable {
  constexpr SpaceTable() {
    for (const char c : {' ', '\t', '\r', '\n', '\v', '\f'})
      space[static_cast<unsigned char>(c)] = true;
  }
  bool space[256] = {};
};
constexpr SpaceTable kSpaces;

bool isSpace(char c) { return kSpaces.space[static_cast<unsigned char>(c)]; }

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isSpace(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Lines of a text at its line feeds; the last one need not end in one.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Where the next line begins.
  std::size_t position() const { return at_ < text_.size() ? at_ : text_.size(); }
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', at_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(at_, stop - at_);
    at_ = stop + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The lines of a text, a last one without its line feed included.
std::size_t lineCountOf(std::string_view text) {
  std::size_t count = 1;
  for (const char* at = text.data();
       const void* feed =
           std::memchr(at, '\n', static_cast<std::size_t>(text.data() + text.size() - at));) {
    ++count;
    at = static_cast<const char*>(feed) + 1;
  }
  return count;
}

// The parts the frame lines are read in: one for a short text, else one per core up to eight.
std::size_t framePartCount(std::size_t size) {
  constexpr std::size_t kPartSize = 1 << 20;
  const std::size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  return std::max<std::size_t>(1, std::min<std::size_t>(cores, size / kPartSize));
}

// Runs work(p, part) on 'count' parts of the text, cut after line feeds, side by side: the last
// on the calling thread, the others on threads of their own, all joined before the return. The
// work of a part may write only what belongs to that part.
template <typename Work>
void inParts(std::string_view text, std::size_t count, const Work& work) {
  std::vector<std::thread> workers;
  std::size_t begin = 0;
  for (std::size_t p = 0; p < count; ++p) {
    std::size_t end = text.size();
    if (p + 1 < count) {
      end = text.find('\n', std::max(begin, text.size() * (p + 1) / count));
      end = end == std::string_view::npos ? text.size() : end + 1;
    }
    const std::string_view part = text.substr(begin, end - begin);
    if (p + 1 == count) {
      work(p, part);
    } else {
      workers.emplace_back([&work, p, part] { work(p, part); });
    }
    begin = end;
  }
  for (std::thread& worker : workers) worker.join();
}

bool contains(const int* begin, const int* end, int value) {
  for (const int* at = begin; at != end; ++at) {
    if (*at == value) return true;
  }
  return false;
}

// ---- The library's layout ----

// A joint of the library's skeleton with fingers: its name and its parent's position in the list.
struct LayoutJoint {
  std::string name;
  int parent;
};

std::vector<LayoutJoint> libraryJoints() {
  std::vector<LayoutJoint> joints = {
      {"Hips", -1},   {"RightUpLeg", 0}, {"RightLeg", 1}, {"RightFoot", 2}, {"LeftUpLeg", 0},
      {"LeftLeg", 4}, {"LeftFoot", 5},   {"Spine", 0},    {"Spine1", 7},    {"Spine2", 8},
      {"Spine3", 9},  {"Neck", 10},      {"Head", 11},
  };
  for (const char* side : {"Right", "Left"}) {
    const std::string s(side);
    const int shoulder = static_cast<int>(joints.size());
    joints.push_back({s + "Shoulder", 10});
    joints.push_back({s + "Arm", shoulder});
    joints.push_back({s + "ForeArm", shoulder + 1});
    const int hand = static_cast<int>(joints.size());
    joints.push_back({s + "Hand", shoulder + 2});
    for (const char* finger : {"Thumb", "Index", "Middle", "Ring", "Pinky"}) {
      int parent = hand;
      if (std::strcmp(finger, "Thumb") != 0) {
        joints.push_back({s + "InHand" + finger, hand});
        parent = static_cast<int>(joints.size()) - 1;
      }
      for (int k = 1; k <= 3; ++k) {
        joints.push_back({s + "Hand" + finger + std::to_string(k), parent});
        parent = static_cast<int>(joints.size()) - 1;
      }
    }
  }
  return joints;
}

// The library's hierarchy as a list of expected lines, one per element.
struct ExpectedLine {
  enum Kind {
    kHierarchy,
    kRoot,
    kJoint,
    kOpen,
    kClose,
    kOffset,
    kRootChannels,
    kChannels,
    kEndSite
  };
  Kind kind;
  std::string name;  // of a joint line
};

std::vector<ExpectedLine> expectedHierarchy() {
  const std::vector<LayoutJoint> joints = libraryJoints();
  std::vector<std::vector<int>> children(joints.size());
  for (std::size_t j = 1; j < joints.size(); ++j) {
    children[static_cast<std::size_t>(joints[j].parent)].push_back(static_cast<int>(j));
  }
  std::vector<ExpectedLine> lines = {{ExpectedLine::kHierarchy, ""}};
  // Each open joint with the position of its next child.
  std::vector<std::pair<int, std::size_t>> open;
  const auto openJoint = [&](int j) {
    lines.push_back({j == 0 ? ExpectedLine::kRoot : ExpectedLine::kJoint, joints[j].name});
    lines.push_back({ExpectedLine::kOpen, ""});
    lines.push_back({ExpectedLine::kOffset, ""});
    lines.push_back({j == 0 ? ExpectedLine::kRootChannels : ExpectedLine::kChannels, ""});
    if (children[static_cast<std::size_t>(j)].empty()) {
      lines.push_back({ExpectedLine::kEndSite, ""});
      lines.push_back({ExpectedLine::kOpen, ""});
      lines.push_back({ExpectedLine::kOffset, ""});
      lines.push_back({ExpectedLine::kClose, ""});
    }
    open.emplace_back(j, 0);
  };
  openJoint(0);
  while (!open.empty()) {
    auto& [joint, next] = open.back();
    const std::vector<int>& under = children[static_cast<std::size_t>(joint)];
    if (next == under.size()) {
      lines.push_back({ExpectedLine::kClose, ""});
      open.pop_back();
    } else {
      openJoint(under[next++]);
    }
  }
  return lines;
}

bool isNumber(std::string_view word) {
  double value = 0;
  return readDoubleWord(word, value);
}

// The positions of the three rotation names among three words, or false.
bool rotationTriple(const std::vector<std::string_view>& words, std::size_t first, int axes[3]) {
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      if (words[first + static_cast<std::size_t>(i)] == kRotationNames[a]) axis = a;
    }
    if (axis < 0 || seen[axis]) return false;
    seen[axis] = true;
    axes[i] = axis;
  }
  return true;
}

// Why the line is not the expected element; empty when it is. The rotation order of CHANNELS lines
// goes to 'order', which every joint must share.
std::string lineFault(const ExpectedLine& expected, std::string_view line, int order[3],
                      bool& orderSeen) {
  const std::vector<std::string_view> words = wordsOf(line);
  const auto is = [&](std::initializer_list<std::string_view> wanted) {
    if (words.size() != wanted.size()) return false;
    std::size_t i = 0;
    for (std::string_view word : wanted) {
      if (words[i++] != word) return false;
    }
    return true;
  };
  const auto channelsFault = [&](std::size_t first) -> std::string {
    int axes[3];
    if (!rotationTriple(words, first, axes)) return "a CHANNELS line names other rotations";
    if (orderSeen && (axes[0] != order[0] || axes[1] != order[1] || axes[2] != order[2])) {
      return "the joints' rotation orders differ";
    }
    for (int i = 0; i < 3; ++i) order[i] = axes[i];
    orderSeen = true;
    return "";
  };
  switch (expected.kind) {
    case ExpectedLine::kHierarchy:
      return is({"HIERARCHY"}) ? "" : "the file does not begin with HIERARCHY";
    case ExpectedLine::kRoot:
      return is({"ROOT", "Hips"}) ? "" : "the root joint is not Hips";
    case ExpectedLine::kJoint:
      return is({"JOINT", expected.name})
                 ? ""
                 : "the joint " + expected.name + " is not where the layout has it (props or a " +
                       "skeleton without fingers?)";
    case ExpectedLine::kOpen:
      return is({"{"}) ? "" : "a block does not open where the layout has it";
    case ExpectedLine::kClose:
      return is({"}"}) ? "" : "a block does not close where the layout has it (props?)";
    case ExpectedLine::kEndSite:
      return is({"End", "Site"}) ? "" : "an end site is missing";
    case ExpectedLine::kOffset:
      return words.size() == 4 && words[0] == "OFFSET" && isNumber(words[1]) &&
                     isNumber(words[2]) && isNumber(words[3])
                 ? ""
                 : "an OFFSET line is not OFFSET and three numbers";
    case ExpectedLine::kRootChannels:
      if (words.size() != 8 || words[0] != "CHANNELS" || words[1] != "6" ||
          words[2] != "Xposition" || words[3] != "Yposition" || words[4] != "Zposition") {
        return "the root's CHANNELS line is not three positions and three rotations";
      }
      return channelsFault(5);
    case ExpectedLine::kChannels:
      if (words.size() != 5 || words[0] != "CHANNELS" || words[1] != "3") {
        return "a joint's CHANNELS line is not three rotations (displacement channels?)";
      }
      return channelsFault(2);
  }
  return "";
}

// ---- The conversion ----

// Appends a number the conversion computes.
void appendComputed(std::string& out, float value) { appendShortest6(out, value); }

// v as a 32-bit float; 0 for a word that is no number.
float valueOf(std::string_view word) {
  double value = 0;
  readDoubleWord(word, value);
  return static_cast<float>(value);
}

// Turns v into -v, and any zero into 0.
float negated(float value) { return value == 0.0f ? 0.0f : -value; }

enum class ColumnRule { kKeep, kMinus90, kPlus90, kNegate, kRewrite };

class BipedConverter {
 public:
  explicit BipedConverter(std::string& out) : out_(out) {}

  // The line that ends the text before the frame lines: the first that names the frame time.
  static bool isMotionHeaderEnd(std::string_view line) {
    return line.find("Time") != std::string_view::npos;
  }

  // False when the conversion has to end.
  bool take(std::string_view line) {
    if (motion_) {
      takeMotionLine(line);
      return true;
    }
    if (isMotionHeaderEnd(line)) {
      motion_ = true;
      renameJoints();
      appendLine(line);
      return true;
    }
    if (inSection_) return takeSectionLine(++sectionLine_, line);
    if (line.find("LeftForeArm") != std::string_view::npos ||
        line.find("RightForeArm") != std::string_view::npos) {
      inSection_ = true;
      sectionLine_ = 0;
    }
    appendLine(line);
    return true;
  }

 private:
  void appendLine(std::string_view line) {
    out_.append(line);
    out_ += '\n';
  }

  void renameJoints() {
    for (const BipedJointRename& rename : BipedJointNameTable) {
      const std::size_t at = out_.find(rename.systemName);
      if (at != std::string::npos)
        out_.replace(at, std::strlen(rename.systemName), rename.bipedName);
    }
  }

  bool takeSectionLine(int number, std::string_view line) {
    if (number == kSectionLastLine) inSection_ = false;
    const std::vector<std::string_view> words = wordsOf(line);
    if (contains(std::begin(kJointOffsetLines), std::end(kJointOffsetLines), number) &&
        words.size() >= 4) {
      // (x, y, z) -> (-y, -|x|, z)
      (out_.append(words[0]) += ' ');
      appendComputed(out_, -valueOf(words[2]));
      out_ += ' ';
      appendComputed(out_, -std::fabs(valueOf(words[1])));
      (out_ += ' ').append(words[3]);
      out_ += '\n';
      return true;
    }
    if (contains(std::begin(kJointOffsetLines), std::end(kJointOffsetLines), number - 1)) {
      return rewriteChannels(words);
    }
    if (contains(std::begin(kTipOffsetLines), std::end(kTipOffsetLines), number) &&
        words.size() >= 2) {
      // A finger tip: (0, -|x|, 0).
      out_.append(words[0]) += " 0 ";
      appendComputed(out_, -std::fabs(valueOf(words[1])));
      out_ += " 0\n";
      return true;
    }
    appendLine(line);
    return true;
  }

  bool rewriteChannels(const std::vector<std::string_view>& words) {
    if (words.size() < 5) return false;
    for (int i = 0; i < 3; ++i) {
      const std::string_view word = words[2 + static_cast<std::size_t>(i)];
      if (word == "Xrotation") x_ = i;
      if (word == "Yrotation") y_ = i;
      if (word == "Zrotation") z_ = i;
    }
    // The columns keep their values; the names change so that the column of X receives the old Y
    // and the column of Y the old X, for every input order (Z X Y included: its own line, not Z Y
    // X's).
    struct Row {
      int x, y, z;
      const char* text;
    };
    static const Row kRows[] = {
        {0, 1, 2, "CHANNELS 3 Yrotation Xrotation Zrotation"},
        {0, 2, 1, "CHANNELS 3 Yrotation Zrotation Xrotation"},
        {1, 0, 2, "CHANNELS 3 Xrotation Yrotation Zrotation"},
        {2, 0, 1, "CHANNELS 3 Xrotation Zrotation Yrotation"},
        {1, 2, 0, "CHANNELS 3 Zrotation Yrotation Xrotation"},
        {2, 1, 0, "CHANNELS 3 Zrotation Xrotation Yrotation"},
    };
    out_.append(6, '\t');
    for (const Row& row : kRows) {
      if (row.x == x_ && row.y == y_ && row.z == z_) out_ += row.text;
    }
    out_ += '\n';
    return true;
  }

  void takeMotionLine(std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) return;
    for (std::size_t c = 0; c < words.size(); ++c) {
      const int column = static_cast<int>(c);
      const std::string_view word = words[c];
      const ColumnRule rule = ruleOf(column);
      if (rule == ColumnRule::kKeep) {
        out_.append(word);
      } else {
        appendComputed(out_, computed(rule, word));
      }
      out_ += ' ';
      if (column == kLineValues - 1) out_ += '\n';
    }
  }

 public:
  // What the conversion does to a value column of a frame line, in the rotation order of the
  // CHANNELS lines taken so far.
  ColumnRule ruleOf(int column) const {
    if (column == kRightArmColumn + z_) return ColumnRule::kMinus90;
    if (column == kLeftArmColumn + z_) return ColumnRule::kPlus90;
    if (column >= kRightSectionColumn && column < kRightSectionColumn + 3 * kSectionJoints) {
      const int at = (column - kRightSectionColumn) % 3;
      if (at == y_) return ColumnRule::kNegate;
      if (at == x_) return ColumnRule::kRewrite;
      return ColumnRule::kKeep;
    }
    if (column >= kLeftSectionColumn && column < kLeftSectionColumn + 3 * kSectionJoints &&
        (column - kLeftSectionColumn) % 3 == x_) {
      return ColumnRule::kNegate;
    }
    return ColumnRule::kKeep;
  }

  // The number a rule other than kKeep computes from the word.
  static float computed(ColumnRule rule, std::string_view word) {
    switch (rule) {
      case ColumnRule::kMinus90:
        return valueOf(word) - 90.0f;
      case ColumnRule::kPlus90:
        return valueOf(word) + 90.0f;
      case ColumnRule::kNegate:
        return negated(valueOf(word));
      case ColumnRule::kRewrite:
      case ColumnRule::kKeep:
        break;
    }
    return valueOf(word);
  }

 private:
  std::string& out_;
  bool motion_ = false;
  bool inSection_ = false;
  int sectionLine_ = 0;
  // Positions of the X, Y and Z rotations in the last rewritten CHANNELS line (Y X Z at first).
  int x_ = 1;
  int y_ = 0;
  int z_ = 2;
};

}  // namespace

std::string bipedInputFault(std::string_view text) {
  static const std::vector<ExpectedLine> hierarchy = expectedHierarchy();
  Lines lines(text);
  std::string_view line;
  int order[3] = {0, 0, 0};
  bool orderSeen = false;
  for (const ExpectedLine& expected : hierarchy) {
    if (!lines.next(line)) return "the file ends inside the hierarchy";
    std::string fault = lineFault(expected, line, order, orderSeen);
    if (!fault.empty()) return fault;
  }
  if (!lines.next(line) || wordsOf(line) != std::vector<std::string_view>{"MOTION"}) {
    return "MOTION does not follow the hierarchy";
  }
  if (!lines.next(line) || !wordsOf(line).empty()) return "no empty line follows MOTION";
  if (!lines.next(line)) return "no Frames line";
  std::vector<std::string_view> words = wordsOf(line);
  if (words.size() != 2 || words[0] != "Frames:" || !isNumber(words[1])) return "no Frames line";
  if (!lines.next(line)) return "no Frame Time line";
  words = wordsOf(line);
  if (words.size() != 3 || words[0] != "Frame" || words[1] != "Time:" || !isNumber(words[2])) {
    return "no Frame Time line";
  }
  // Each part of the frame lines: its lines and the first that holds another number of values,
  // with that number.
  struct PartCount {
    std::size_t lines = 0;
    std::size_t badLine = 0;
    std::size_t badCount = 0;
    bool bad = false;
  };
  const std::string_view frameText = text.substr(lines.position());
  const std::size_t partCount = framePartCount(frameText.size());
  std::vector<PartCount> parts(partCount);
  inParts(frameText, partCount, [&parts](std::size_t p, std::string_view part) {
    PartCount& counted = parts[p];
    Lines partLines(part);
    for (std::string_view frameLine; partLines.next(frameLine); ++counted.lines) {
      // Counting the words of a line is enough: the columns that the conversion rewrites are read
      // as numbers, and so is every value when the result is read back.
      std::size_t count = 0;
      for (std::size_t at = 0; at < frameLine.size();) {
        while (at < frameLine.size() && isSpace(frameLine[at])) ++at;
        if (at < frameLine.size()) ++count;
        while (at < frameLine.size() && !isSpace(frameLine[at])) ++at;
      }
      if (count != 0 && count != static_cast<std::size_t>(kLineValues) && !counted.bad) {
        counted.bad = true;
        counted.badLine = counted.lines;
        counted.badCount = count;
      }
    }
  });
  std::size_t frame = 0;
  for (const PartCount& counted : parts) {
    if (counted.bad) {
      return "frame line " + std::to_string(frame + counted.badLine) + " holds " +
             std::to_string(counted.badCount) + " values instead of " + std::to_string(kLineValues);
    }
    frame += counted.lines;
  }
  return "";
}

bool convertToBipedText(std::string_view input, std::string& output) {
  output.clear();
  output.reserve(input.size() + input.size() / 8);
  BipedConverter converter(output);
  Lines lines(input);
  for (std::string_view line; lines.next(line);) {
    if (!converter.take(line)) {
      output.clear();
      return false;
    }
  }
  return true;
}

namespace {

// Each frame line's values as they read back from the conversion's text: a word the conversion
// keeps is read as it stands, a number it computes as its six-digit text reads; from a word that
// is no number on, the line reads as 0. Appended to the nodes, which take them as ReadBvhFile's.
void readFrameLines(std::string_view text, const BipedConverter& converter,
                    const std::vector<BvhNode*>& nodes) {
  std::vector<float> numbers;
  std::string computedText;
  Lines lines(text);
  for (std::string_view line; lines.next(line);) {
    numbers.clear();
    bool failed = false;
    for (std::size_t at = 0; at < line.size();) {
      while (at < line.size() && isSpace(line[at])) ++at;
      const std::size_t start = at;
      while (at < line.size() && !isSpace(line[at])) ++at;
      if (at == start) break;
      const std::string_view word = line.substr(start, at - start);
      float value = 0;
      if (!failed) {
        const ColumnRule rule = converter.ruleOf(static_cast<int>(numbers.size()));
        if (rule == ColumnRule::kKeep) {
          failed = !readFloatWord(word, value);
        } else {
          computedText.clear();
          appendComputed(computedText, BipedConverter::computed(rule, word));
          failed = !readFloatWord(computedText, value);
        }
        if (failed) value = 0;
      }
      numbers.push_back(value);
    }
    if (!numbers.empty()) appendFrameValues(nodes, numbers.data(), numbers.size());
  }
}

}  // namespace

BvhDocument bipedDocumentOf(std::string_view input) {
  // The conversion's text up to the frame time, read as a document: the joint tree and frame time
  // of the biped file.
  std::string header;
  header.reserve(input.size() < 16384 ? input.size() : 16384);
  BipedConverter converter(header);
  Lines lines(input);
  std::string_view line;
  while (lines.next(line)) {
    if (!converter.take(line)) return BvhDocument();
    if (BipedConverter::isMotionHeaderEnd(line)) break;
  }
  const BvhDocument read = readBvhText(header);
  if (read.root == nullptr) return BvhDocument();
  BvhDocument biped;
  biped.setRoot(CloneForBipedNubs(read.root.get()));
  biped.frameTime = read.frameTime;
  // The values go straight into the copy: each node of the text that carries channels, in column
  // order, with its copy; null for the nubs, whose values have nowhere to go (end sites carry
  // none).
  const std::vector<BvhNode*> textNodes = CollectMotionNodes(read.root.get());
  const std::size_t lineCount = lineCountOf(input);
  std::vector<BvhNode*> nodes;
  {
    std::vector<std::pair<const BvhNode*, BvhNode*>> copies;
    std::vector<std::pair<const BvhNode*, BvhNode*>> open{{read.root.get(), biped.root.get()}};
    while (!open.empty()) {
      const auto [source, copy] = open.back();
      open.pop_back();
      copies.emplace_back(source, copy);
      if (copy->children.size() != source->children.size()) continue;
      for (std::size_t i = 0; i < source->children.size(); ++i) {
        open.emplace_back(source->children[i], copy->children[i]);
      }
    }
    for (const BvhNode* node : textNodes) {
      BvhNode* target = nullptr;
      for (const auto& [source, copy] : copies) {
        if (source == node && !copy->isEndSite) target = copy;
      }
      if (target != nullptr) {
        target->values.reserve(lineCount * (target->positionOrder != kNoChannels ? 6 : 3));
      }
      nodes.push_back(target);
    }
  }
  // The frame lines are read in parts side by side, each into stand-ins of the nodes, whose values
  // then go to the nodes in the parts' order.
  const std::string_view frameText = input.substr(lines.position());
  const std::size_t partCount = framePartCount(frameText.size());
  std::vector<std::vector<std::unique_ptr<BvhNode>>> standIns(partCount);
  for (auto& part : standIns) {
    for (const BvhNode* node : textNodes) {
      part.push_back(std::make_unique<BvhNode>());
      part.back()->positionOrder = node->positionOrder;
      part.back()->rotationOrder = node->rotationOrder;
    }
  }
  inParts(frameText, partCount, [&](std::size_t p, std::string_view part) {
    // Each part's own stand-ins; the converter's rules are only read.
    std::vector<BvhNode*> targets;
    for (const auto& standIn : standIns[p]) targets.push_back(standIn.get());
    readFrameLines(part, converter, targets);
  });
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n] == nullptr) continue;
    for (const auto& part : standIns) {
      const std::vector<float>& values = part[n]->values;
      nodes[n]->values.insert(nodes[n]->values.end(), values.begin(), values.end());
    }
  }
  return biped;
}

std::unique_ptr<BvhNode> CloneForBipedNubs(const BvhNode* root) {
  if (root == nullptr) return nullptr;
  const auto copyOf = [](const BvhNode& source, BvhNode* parent) {
    auto* copy = new BvhNode(parent);
    copy->isEndSite = source.isEndSite;
    copy->name = source.name;
    copy->positionOrder = source.positionOrder;
    copy->rotationOrder = source.rotationOrder;
    for (int i = 0; i < 3; ++i) copy->offset[i] = source.offset[i];
    copy->values = source.values;
    for (const char* nub : kFingerNubs) {
      if (source.name == nub) {
        copy->isEndSite = true;
        return std::make_pair(copy, false);
      }
    }
    return std::make_pair(copy, true);
  };
  const auto [rootCopy, rootKeepsChildren] = copyOf(*root, nullptr);
  std::unique_ptr<BvhNode> clone(rootCopy);
  // Source nodes whose copies take children, with those copies. Each node's children are copied
  // in order when it is taken, so the order of the walk does not matter.
  std::vector<std::pair<const BvhNode*, BvhNode*>> open;
  if (rootKeepsChildren) open.emplace_back(root, rootCopy);
  while (!open.empty()) {
    const auto [source, copy] = open.back();
    open.pop_back();
    for (const BvhNode* child : source->children) {
      const auto [childCopy, keepsChildren] = copyOf(*child, copy);
      if (keepsChildren) open.emplace_back(child, childCopy);
    }
  }
  return clone;
}
