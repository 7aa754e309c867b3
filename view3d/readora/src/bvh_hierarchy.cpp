#include "bvh_hierarchy.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace Readora {
namespace {

using Animora::Channel;

// Whitespace-separated words of the text; an empty word means the text has ended.
class Words {
 public:
  explicit Words(std::string_view text) : m_text(text) {}

  std::string_view next() {
    while (m_pos < m_text.size() && isSpace(m_text[m_pos])) ++m_pos;
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !isSpace(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }

 private:
  static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

bool parseChannel(std::string_view word, Channel& channel) {
  static const std::pair<std::string_view, Channel> names[] = {
      {"Xposition", Channel::Xposition}, {"Yposition", Channel::Yposition},
      {"Zposition", Channel::Zposition}, {"Xrotation", Channel::Xrotation},
      {"Yrotation", Channel::Yrotation}, {"Zrotation", Channel::Zrotation},
  };
  for (const auto& [name, value] : names) {
    if (word == name) {
      channel = value;
      return true;
    }
  }
  return false;
}

bool isRotation(Channel channel) { return channel >= Channel::Xrotation; }

class Parser {
 public:
  explicit Parser(std::string_view text) : m_words(text) {}

  std::string parse(std::vector<BvhJoint>& joints) {
    if (m_words.next() != "HIERARCHY") return "the text does not begin with HIERARCHY";
    if (m_words.next() != "ROOT") return "HIERARCHY is not followed by a ROOT joint";
    if (!parseJoint(-1, 0)) return m_error;
    const std::string_view after = m_words.next();
    if (!after.empty() && after != "MOTION") {
      return "unexpected \"" + std::string(after) + "\" after the root joint";
    }
    joints = std::move(m_joints);
    return std::string();
  }

 private:
  bool fail(std::string message) {
    m_error = std::move(message);
    return false;
  }

  bool expect(std::string_view wanted, const char* where) {
    const std::string_view word = m_words.next();
    if (word == wanted) return true;
    if (word.empty()) return fail(std::string("the text is cut short ") + where);
    return fail("expected \"" + std::string(wanted) + "\" " + where + ", found \"" +
                std::string(word) + "\"");
  }

  bool number(double& value, const char* where) {
    const std::string_view word = m_words.next();
    if (word.empty()) return fail(std::string("the text is cut short ") + where);
    const char* end = word.data() + word.size();
    const auto parsed = std::from_chars(word.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) {
      return fail("\"" + std::string(word) + "\" is not a number " + where);
    }
    return true;
  }

  bool offset(osg::Vec3d& value, const char* where) {
    if (!expect("OFFSET", where)) return false;
    for (int i = 0; i < 3; ++i) {
      if (!number(value[i], where)) return false;
    }
    return true;
  }

  // "CHANNELS n name...": three rotations, or three positions and three rotations, each axis once.
  bool channels(Animora::JointLayout& layout, const std::string& joint) {
    const std::string where = "in the channels of " + joint;
    if (!expect("CHANNELS", where.c_str())) return false;
    const std::string_view countWord = m_words.next();
    int count = 0;
    const char* countEnd = countWord.data() + countWord.size();
    const auto parsed = std::from_chars(countWord.data(), countEnd, count);
    if (countWord.empty()) return fail("the text is cut short " + where);
    if (parsed.ec != std::errc() || parsed.ptr != countEnd || (count != 3 && count != 6)) {
      return fail("joint " + joint + " has neither 3 nor 6 channels");
    }
    Channel read[6];
    int positions = 0, rotations = 0;
    unsigned seen = 0;
    for (int i = 0; i < count; ++i) {
      const std::string_view word = m_words.next();
      if (word.empty()) return fail("the text is cut short " + where);
      if (!parseChannel(word, read[i])) {
        return fail("\"" + std::string(word) + "\" is not a channel " + where);
      }
      const unsigned bit = 1u << static_cast<unsigned>(read[i]);
      if ((seen & bit) != 0) return fail("a channel repeats " + where);
      seen |= bit;
      (isRotation(read[i]) ? rotations : positions) += 1;
    }
    if (rotations != 3) return fail("joint " + joint + " lacks one of its three rotations");
    int next = 0;
    int rotation = 0;
    if (positions == 0) {
      // Rotations only: a frame with displacement gives the positions first, x, y, z.
      for (Channel position : {Channel::Xposition, Channel::Yposition, Channel::Zposition}) {
        layout.withPositions[next++] = position;
      }
    }
    for (int i = 0; i < count; ++i) {
      layout.withPositions[next++] = read[i];
      if (isRotation(read[i])) layout.rotations[rotation++] = read[i];
    }
    return true;
  }

  // A joint's block from its name on; the word ROOT or JOINT has been read.
  bool parseJoint(int parent, int depth) {
    if (depth >= kMaxJointDepth) return fail("the joints nest too deeply");
    const std::string_view name = m_words.next();
    if (name.empty()) return fail("the text is cut short after ROOT or JOINT");
    if (name == "{" || name == "}") return fail("a joint has no name");
    for (const char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        return fail("a joint name holds a control character");
      }
    }
    BvhJoint joint;
    joint.name = std::string(name);
    joint.parent = parent;
    const std::string where = "in joint " + joint.name;
    if (!expect("{", where.c_str()) || !offset(joint.offset, where.c_str()) ||
        !channels(joint.layout, joint.name)) {
      return false;
    }
    const std::size_t index = m_joints.size();
    m_joints.push_back(std::move(joint));
    for (;;) {
      const std::string_view word = m_words.next();
      if (word == "}") return true;
      if (word == "JOINT") {
        if (!parseJoint(static_cast<int>(index), depth + 1)) return false;
      } else if (word == "End") {
        const std::string endWhere = "in the end site of " + m_joints[index].name;
        osg::Vec3d endSite;
        if (!expect("Site", endWhere.c_str()) || !expect("{", endWhere.c_str()) ||
            !offset(endSite, endWhere.c_str()) || !expect("}", endWhere.c_str())) {
          return false;
        }
        // Taken only now: reading the children may have moved the list.
        BvhJoint& owner = m_joints[index];
        if (owner.hasEndSite) return fail("joint " + owner.name + " has two end sites");
        owner.hasEndSite = true;
        owner.endSite = endSite;
      } else if (word.empty()) {
        return fail("the text is cut short " + where + ": a closing brace is missing");
      } else {
        return fail("unexpected \"" + std::string(word) + "\" " + where);
      }
    }
  }

  Words m_words;
  std::vector<BvhJoint> m_joints;
  std::string m_error;
};

}  // namespace

std::string parseBvhHierarchy(std::string_view text, std::vector<BvhJoint>& joints) {
  joints.clear();
  return Parser(text).parse(joints);
}

}  // namespace Readora
