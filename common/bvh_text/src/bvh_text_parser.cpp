#include "bvh_text/bvh_text_parser.h"

#include <locale.h>
#include <stdlib.h>

#include <cctype>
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

double readNumber(const std::string& text, std::size_t& at) {
  const char* start = text.c_str() + at;
  char* end = nullptr;
  const double value = toNumber(start, &end);
  at += static_cast<std::size_t>(end - start);
  return value;
}

BvhChannelType channelOfName(const std::string& name) {
  static const char* const kNames[] = {"Xposition", "Yposition", "Zposition",
                                       "Xrotation", "Yrotation", "Zrotation"};
  for (int code = 0; code < 6; ++code) {
    if (name.compare(0, std::strlen(kNames[code]), kNames[code]) == 0) {
      return static_cast<BvhChannelType>(code);
    }
  }
  return kBvhUnknownChannel;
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
    const std::size_t stop = parseHierarchy(piece);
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

void BvhTextParser::parseWaitingRecord(std::string_view record) {
  if (beginsLikeNumber(record)) {
    parseValueRecord(record);
    return;
  }
  parseHierarchy(record);
  notifyHierarchy();
}

void BvhTextParser::notifyHierarchy() {
  if (listener_ != nullptr && !joints_.empty()) listener_->onHierarchy(joints_.front().get());
}

std::size_t BvhTextParser::parseHierarchy(std::string_view piece) {
  // A copy ends in a zero, which the number reader needs.
  const std::string text(piece);
  std::size_t at = 0;
  skipSpace(text, at);
  if (!matchKeyword(text, at, "HIERARCHY")) return 0;

  BvhTextJoint* current = nullptr;
  BvhTextJoint* lastCreated = nullptr;
  bool endSite = false;
  std::vector<BvhTextJoint*> stack;
  const auto newJoint = [&](std::string name) {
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
      newJoint(readName(text, at));
    } else if (matchKeyword(text, at, "JOINT")) {
      std::string name = readName(text, at);
      if (current != nullptr) current->addChild(newJoint(std::move(name)));
    } else if (matchKeyword(text, at, "OFFSET")) {
      const double x = readNumber(text, at);
      const double y = readNumber(text, at);
      const double z = readNumber(text, at);
      if (current == nullptr) continue;
      if (endSite) {
        current->setEndSite(x, y, z);
      } else {
        current->setOffset(x, y, z);
      }
    } else if (matchKeyword(text, at, "CHANNELS")) {
      std::size_t count = 0;
      while (at < text.size() && isDigit(text[at])) {
        // No more names can follow than there are characters left: a larger count never matches.
        if (count <= text.size()) count = count * 10 + static_cast<std::size_t>(text[at] - '0');
        ++at;
      }
      if (at < text.size()) ++at;
      std::vector<BvhChannelType> channels;
      const std::size_t toRead = count <= text.size() ? count : 0;
      for (std::size_t i = 0; i < toRead; ++i) {
        channels.push_back(channelOfName(readName(text, at)));
        skipSpace(text, at);
      }
      if (current == nullptr) continue;
      for (BvhChannelType channel : channels) current->addChannel(channel);
      if (current->channels.size() != count) {
        // The rest of the text is not trusted.
        at = text.size();
        break;
      }
    } else if (matchKeyword(text, at, "End Site")) {
      if (current == nullptr) continue;
      endSite = true;
      current->hasEndSite = true;
      lastCreated = current;
    } else if (matchKeyword(text, at, "{")) {
      stack.push_back(current);
      current = lastCreated;
    } else if (matchKeyword(text, at, "}")) {
      current = stack.empty() ? nullptr : stack.back();
      if (!stack.empty()) stack.pop_back();
      endSite = false;
    } else {
      break;
    }
  }
  rebuildColumns();
  return at;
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
