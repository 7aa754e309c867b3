#include "bvh_text/bvh_text_parser.h"

#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || isDigit(c) || c == '-' || c == '.' ||
         c == '+';
}
// A value record, and the last token of a record, begins like a number.
bool beginsLikeNumber(std::string_view text) {
  return !text.empty() && (isDigit(text[0]) || text[0] == '+' || text[0] == '-');
}
// Where a word ends: at the end of the text or before white space.
bool endsWord(const std::string& text, std::size_t at) {
  return at >= text.size() || isSpace(text[at]);
}

// Numbers are read as the C library reads them in the "C" locale, whatever the program's locale: a
// Qt program takes the user's, whose decimal separator may be a comma, and BVH text always writes
// a point.
double toNumber(const char* text, char** end) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return std::strtod(text, end);
  return strtod_l(text, end, cLocale);
}

void skipSpace(const std::string& text, std::size_t& at) {
  while (at < text.size() && isSpace(text[at])) ++at;
}

// A keyword matches when it stands at the position, the text goes on after it, and the next
// character is white space or the keyword ends in punctuation. The position then moves past it and
// the white space that follows.
bool matchKeyword(const std::string& text, std::size_t& at, const char* keyword) {
  const std::size_t length = std::strlen(keyword);
  if (text.compare(at, length, keyword) != 0) return false;
  const std::size_t after = at + length;
  if (after >= text.size()) return false;
  const bool punctuation = std::ispunct(static_cast<unsigned char>(keyword[length - 1])) != 0;
  if (!punctuation && !isSpace(text[after])) return false;
  at = after;
  skipSpace(text, at);
  return true;
}

std::string readName(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && isNameChar(text[at])) ++at;
  return text.substr(start, at - start);
}

const char* const kChannelNames[] = {"Xposition", "Yposition", "Zposition",
                                     "Xrotation", "Yrotation", "Zrotation"};

BvhChannelType channelOfName(const std::string& name) {
  for (int code = 0; code < 6; ++code) {
    if (name.compare(0, std::strlen(kChannelNames[code]), kChannelNames[code]) == 0) {
      return static_cast<BvhChannelType>(code);
    }
  }
  return kBvhUnknownChannel;
}

// Follows a hierarchy as the parser reads it, keyword by keyword, and keeps the first place where
// the text leaves the BVH grammar: "HIERARCHY", then one ROOT block; a joint's block is its name,
// "{", OFFSET with three numbers, CHANNELS with a count and as many channel names, then JOINT
// blocks and at most one End Site block ("{", OFFSET, "}"), then "}"; after the root's block only
// "MOTION" or the end of the text. The parser reads on whatever the form finds; the form judges.
class HierarchyForm {
 public:
  enum class Word { kRoot, kJoint, kOffset, kChannels, kEndSite, kOpen, kClose };

  void take(Word word) {
    switch (state_) {
      case State::kRoot:
        if (word == Word::kRoot) return moveTo(State::kJointOpen);
        return fault("HIERARCHY is not followed by a ROOT joint");
      case State::kJointOpen:
        if (word != Word::kOpen) return fault("a joint's name is not followed by \"{\"");
        endSites_.push_back(false);
        return moveTo(State::kJointOffset);
      case State::kJointOffset:
        if (word == Word::kOffset) return moveTo(State::kJointChannels);
        return fault("a joint's block does not begin with OFFSET");
      case State::kJointChannels:
        if (word == Word::kChannels) return moveTo(State::kJointBody);
        return fault("a joint's OFFSET is not followed by CHANNELS");
      case State::kJointBody:
        return takeInBody(word);
      case State::kEndSiteOpen:
        if (word == Word::kOpen) return moveTo(State::kEndSiteOffset);
        return fault("End Site is not followed by \"{\"");
      case State::kEndSiteOffset:
        if (word == Word::kOffset) return moveTo(State::kEndSiteClose);
        return fault("an end site has no OFFSET");
      case State::kEndSiteClose:
        if (word == Word::kClose) return moveTo(State::kJointBody);
        return fault("an end site's OFFSET is not followed by \"}\"");
      case State::kDone:
        return fault("the root joint's block is followed by more joints or braces");
    }
  }

  // Keeps the first fault only: what follows a fault says little.
  void fault(const char* what) {
    if (fault_.empty()) fault_ = what;
  }

  // Reading stopped at 'at', past any white space, where no keyword stands.
  void finish(const std::string& text, std::size_t at) {
    if (state_ != State::kDone) {
      return fault(at >= text.size() ? "the text ends inside the hierarchy"
                                     : "the hierarchy holds a word that is no keyword");
    }
    if (at < text.size() && !matchKeyword(text, at, "MOTION")) {
      fault("the root joint's block is followed by something other than MOTION");
    }
  }

  const std::string& faultText() const { return fault_; }

 private:
  enum class State {
    kRoot,           // after HIERARCHY
    kJointOpen,      // after ROOT or JOINT and the joint's name
    kJointOffset,    // after a joint's "{"
    kJointChannels,  // after a joint's OFFSET
    kJointBody,      // after a joint's CHANNELS, or after the block of one of its children
    kEndSiteOpen,    // after End Site
    kEndSiteOffset,  // after an end site's "{"
    kEndSiteClose,   // after an end site's OFFSET
    kDone,           // after the root joint's "}"
  };

  void moveTo(State state) { state_ = state; }

  void takeInBody(Word word) {
    switch (word) {
      case Word::kJoint:
        return moveTo(State::kJointOpen);
      case Word::kEndSite:
        if (endSites_.back()) return fault("a joint has two end sites");
        endSites_.back() = true;
        return moveTo(State::kEndSiteOpen);
      case Word::kClose:
        endSites_.pop_back();
        return moveTo(endSites_.empty() ? State::kDone : State::kJointBody);
      default:
        return fault("a joint's block holds a second ROOT, OFFSET or CHANNELS, or a stray \"{\"");
    }
  }

  State state_ = State::kRoot;
  std::vector<bool> endSites_;  // one per open joint block: whether it has had its end site
  std::string fault_;
};

// Reads a number at the position (white space before it skipped) and moves past it. 0 when none
// stands there; the form hears of a number that is missing, runs into other text or is not finite.
double readNumber(const std::string& text, std::size_t& at, HierarchyForm& form) {
  const char* start = text.c_str() + at;
  char* end = nullptr;
  const double value = toNumber(start, &end);
  at += static_cast<std::size_t>(end - start);
  if (end == start || !endsWord(text, at) || !std::isfinite(value)) {
    form.fault("an OFFSET value is not a finite number");
  }
  return value;
}

}  // namespace

void BvhTextJoint::setOffset(double x, double y, double z) {
  offset[0] = x;
  offset[1] = y;
  offset[2] = z;
}

void BvhTextJoint::setEndSite(double x, double y, double z) {
  endSiteOffset[0] = x;
  endSiteOffset[1] = y;
  endSiteOffset[2] = z;
  hasEndSite = true;
}

void BvhTextJoint::addChannel(BvhChannelType channel) { channels.push_back(channel); }

void BvhTextJoint::addChild(BvhTextJoint* child) {
  children.push_back(child);
  child->parent = this;
}

BvhTextFrame::BvhTextFrame(std::uint64_t jointCount)
    : jointCount_(jointCount), values_(static_cast<std::size_t>(jointCount) * 6, 0.0f) {}

float BvhTextFrame::value(std::uint64_t joint, BvhChannelType channel) const {
  if (joint >= jointCount_ || channel < 0 || channel > 5) return 0.0f;
  return values_[static_cast<std::size_t>(joint) * 6 + static_cast<std::size_t>(channel)];
}

BvhTextParser::BvhTextParser() = default;

BvhTextParser::~BvhTextParser() { clear(); }

BvhTextJoint* BvhTextParser::rootJoint() const {
  return joints_.empty() ? nullptr : joints_.front().get();
}

bool BvhTextParser::parse(const char* text, std::size_t length) {
  std::string_view piece(text != nullptr ? text : "", text != nullptr ? length : 0);
  std::string rest;
  if (!pending_.empty()) {
    // A delimiter may have been cut between the pieces: the search starts that far back.
    const std::size_t from =
        pending_.size() >= delimiter_.size() - 1 ? pending_.size() - (delimiter_.size() - 1) : 0;
    pending_.append(piece);
    const std::size_t end = pending_.find(delimiter_, from);
    if (end == std::string::npos) return true;
    rest = pending_.substr(end + delimiter_.size());
    const std::string record = pending_.substr(0, end);
    pending_.clear();
    parseWaitingRecord(record);
    if (rest.empty()) return true;
    piece = rest;
  }

  if (piece.empty()) return true;
  std::size_t at = 0;
  if (std::isalpha(static_cast<unsigned char>(piece.front())) != 0) {
    const std::size_t stop = parseHierarchy(piece, false, nullptr);
    notifyHierarchy();
    const std::size_t end = piece.find(delimiter_, stop);
    at = end != std::string_view::npos ? end + delimiter_.size() : stop;
  }
  for (std::size_t end = piece.find(delimiter_, at); end != std::string_view::npos;
       end = piece.find(delimiter_, at)) {
    parseValueRecord(piece.substr(at, end - at));
    at = end + delimiter_.size();
  }
  if (at < piece.size()) pending_.assign(piece.substr(at));
  return true;
}

bool BvhTextParser::readHierarchy(std::string_view text, std::string* fault) {
  std::string found;
  parseHierarchy(text, true, &found);
  if (fault != nullptr) *fault = found;
  return found.empty();
}

void BvhTextParser::parseWaitingRecord(std::string_view record) {
  if (beginsLikeNumber(record)) {
    parseValueRecord(record);
    return;
  }
  parseHierarchy(record, false, nullptr);
  notifyHierarchy();
}

void BvhTextParser::notifyHierarchy() {
  if (listener_ != nullptr && !joints_.empty()) listener_->onHierarchy(joints_.front().get());
}

std::size_t BvhTextParser::parseHierarchy(std::string_view piece, bool whole, std::string* fault) {
  // A copy ends in a zero, which the number reader needs. A whole text ends where its last word
  // does, as if white space followed: a closing brace at its very end still counts.
  std::string text(piece);
  if (whole) text += '\n';
  HierarchyForm form;
  const auto done = [&](std::size_t stop) {
    if (fault != nullptr) *fault = form.faultText();
    return stop;
  };
  using Word = HierarchyForm::Word;
  std::size_t at = 0;
  skipSpace(text, at);
  if (!matchKeyword(text, at, "HIERARCHY")) {
    form.fault("the text does not begin with HIERARCHY");
    return done(0);
  }

  BvhTextJoint* current = nullptr;
  BvhTextJoint* lastCreated = nullptr;
  bool endSite = false;
  std::vector<BvhTextJoint*> stack;
  const auto newJoint = [&](std::string name) {
    if (name.empty()) form.fault("a joint has no name");
    if (!endsWord(text, at)) form.fault("a joint's name holds a character that no name may hold");
    auto joint = std::make_unique<BvhTextJoint>();
    joint->index = joints_.size();
    joint->name = std::move(name);
    lastCreated = joint.get();
    joints_.push_back(std::move(joint));
    return lastCreated;
  };

  for (;;) {
    skipSpace(text, at);
    if (matchKeyword(text, at, "ROOT")) {
      form.take(Word::kRoot);
      newJoint(readName(text, at));
    } else if (matchKeyword(text, at, "JOINT")) {
      form.take(Word::kJoint);
      std::string name = readName(text, at);
      if (current != nullptr) {
        current->addChild(newJoint(std::move(name)));
      } else {
        form.fault("a JOINT stands outside every joint");
      }
    } else if (matchKeyword(text, at, "OFFSET")) {
      form.take(Word::kOffset);
      const double x = readNumber(text, at, form);
      const double y = readNumber(text, at, form);
      const double z = readNumber(text, at, form);
      if (current == nullptr) continue;
      if (endSite) {
        current->setEndSite(x, y, z);
      } else {
        current->setOffset(x, y, z);
      }
    } else if (matchKeyword(text, at, "CHANNELS")) {
      form.take(Word::kChannels);
      std::size_t count = 0;
      const std::size_t digits = at;
      while (at < text.size() && isDigit(text[at])) {
        // No more names can follow than there are characters left: a larger count never matches.
        if (count <= text.size()) count = count * 10 + static_cast<std::size_t>(text[at] - '0');
        ++at;
      }
      if (at == digits || !endsWord(text, at)) form.fault("a CHANNELS count is not a number");
      if (at < text.size()) ++at;
      std::vector<BvhChannelType> channels;
      const std::size_t toRead = count <= text.size() ? count : 0;
      for (std::size_t i = 0; i < toRead; ++i) {
        const std::string name = readName(text, at);
        const BvhChannelType channel = channelOfName(name);
        if (channel == kBvhUnknownChannel || name.size() != std::strlen(kChannelNames[channel]) ||
            !endsWord(text, at)) {
          form.fault("a CHANNELS line names something other than a channel");
        }
        channels.push_back(channel);
        skipSpace(text, at);
      }
      if (current == nullptr) continue;
      for (BvhChannelType channel : channels) current->addChannel(channel);
      if (current->channels.size() != count) {
        // The rest of the text is not trusted.
        form.fault("a CHANNELS line does not hold as many names as its count");
        at = text.size();
        break;
      }
    } else if (matchKeyword(text, at, "End Site")) {
      form.take(Word::kEndSite);
      if (current == nullptr) continue;
      endSite = true;
      current->hasEndSite = true;
      lastCreated = current;
    } else if (matchKeyword(text, at, "{")) {
      form.take(Word::kOpen);
      stack.push_back(current);
      current = lastCreated;
    } else if (matchKeyword(text, at, "}")) {
      form.take(Word::kClose);
      current = stack.empty() ? nullptr : stack.back();
      if (!stack.empty()) stack.pop_back();
      endSite = false;
    } else {
      break;
    }
  }
  form.finish(text, at);
  rebuildColumns();
  return done(at);
}

void BvhTextParser::parseValueRecord(std::string_view record) {
  auto frame = std::make_unique<BvhTextFrame>(joints_.size());
  std::string token;
  const auto store = [&](std::size_t column, std::string_view text) {
    if (column >= columns_.size()) return;
    const Column& target = columns_[column];
    if (target.channel == kBvhUnknownChannel || target.joint->index >= frame->jointCount()) return;
    token.assign(text);
    frame->values()[static_cast<std::size_t>(target.joint->index) * 6 +
                    static_cast<std::size_t>(target.channel)] =
        static_cast<float>(toNumber(token.c_str(), nullptr));
  };
  std::size_t column = 0;
  std::size_t at = 0;
  for (std::size_t end = record.find(separator_); end != std::string_view::npos;
       end = record.find(separator_, at)) {
    store(column++, record.substr(at, end - at));
    at = end + separator_.size();
  }
  const std::string_view last = record.substr(at);
  if (beginsLikeNumber(last)) store(column, last);
  if (listener_ != nullptr) listener_->onFrame(std::move(frame));
}

void BvhTextParser::rebuildColumns() {
  columns_.clear();
  for (const auto& joint : joints_) {
    for (BvhChannelType channel : joint->channels) columns_.push_back({joint.get(), channel});
  }
}

void BvhTextParser::adoptHierarchy(BvhTextJoint* root) {
  clear();
  if (root == nullptr) return;
  std::vector<BvhTextJoint*> open{root};
  while (!open.empty()) {
    BvhTextJoint* joint = open.back();
    open.pop_back();
    joints_.emplace_back(joint);
    for (auto child = joint->children.rbegin(); child != joint->children.rend(); ++child) {
      open.push_back(*child);
    }
  }
  rebuildColumns();
}

void BvhTextParser::clear() {
  columns_.clear();
  joints_.clear();
  pending_.clear();
}
