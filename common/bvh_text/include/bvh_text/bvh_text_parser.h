// The reader of BVH text. Fed text in pieces of any size, a hierarchy text becomes a tree of
// joints, and each value record, ended by the delimiter "||", becomes a frame of channel values.
// Records cut between two pieces wait for the rest. Text it cannot read is skipped; the parser
// never fails. A whole hierarchy text can also be read at once and judged against the BVH grammar,
// for readers that take only well-formed text. One owner, one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The code of a channel name; kBvhUnknownChannel for a name that is none of the six.
enum BvhChannelType : std::int32_t {
  kBvhUnknownChannel = -1,
  kBvhXposition = 0,
  kBvhYposition = 1,
  kBvhZposition = 2,
  kBvhXrotation = 3,
  kBvhYrotation = 4,
  kBvhZrotation = 5,
};

// One ROOT or JOINT of a hierarchy. The parser that made or adopted a joint owns it; children are
// joints of the same parser.
struct BvhTextJoint {
  std::uint64_t index = 0;  // position in the parser's joint list (depth-first pre-order)
  double offset[3] = {};
  bool hasEndSite = false;
  double endSiteOffset[3] = {};
  std::string name;
  std::vector<BvhChannelType> channels;  // in the order of the CHANNELS line
  std::vector<BvhTextJoint*> children;   // in file order
  BvhTextJoint* parent = nullptr;        // null for a root

  void setOffset(double x, double y, double z);
  // Stores the end site's offset and marks the joint as having one.
  void setEndSite(double x, double y, double z);
  void addChannel(BvhChannelType channel);
  // Appends the child and makes this joint its parent.
  void addChild(BvhTextJoint* child);
};

// The values of one value record: six slots per joint of the parser, in joint-index order, each
// slot in BvhChannelType order. Slots that no column filled are 0.
class BvhTextFrame {
 public:
  explicit BvhTextFrame(std::uint64_t jointCount);

  std::uint64_t jointCount() const { return jointCount_; }
  float value(std::uint64_t joint, BvhChannelType channel) const;
  // jointCount() x 6 values.
  float* values() { return values_.data(); }
  const float* values() const { return values_.data(); }

 private:
  std::uint64_t jointCount_;
  std::vector<float> values_;
};

class BvhTextParser {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // A value record was read; the listener owns the frame.
    virtual void onFrame(std::unique_ptr<BvhTextFrame> frame) = 0;
    // A hierarchy was read; root is the first joint of the parser's list.
    virtual void onHierarchy(BvhTextJoint* root) = 0;
  };

  // One column of a value record: the joint and channel that its value belongs to.
  struct Column {
    BvhTextJoint* joint = nullptr;
    BvhChannelType channel = kBvhUnknownChannel;
  };

  BvhTextParser();
  ~BvhTextParser();
  BvhTextParser(const BvhTextParser&) = delete;
  BvhTextParser& operator=(const BvhTextParser&) = delete;

  // Not owned; null for none (frames are then discarded).
  void setListener(Listener* listener) { listener_ = listener; }

  // Feeds the next piece of text. Always true.
  bool parse(const char* text, std::size_t length);

  // Reads one whole hierarchy text (white space before "HIERARCHY" is skipped) into joints, as
  // parse() reads one at the start of a piece, but tells no listener; the joints follow those
  // already read. What follows "MOTION" is not read. True when the text is well-formed:
  // "HIERARCHY", then one ROOT joint; each joint a name of letters, digits, "-", "." and "+",
  // "{", OFFSET with three finite numbers, CHANNELS with a count and as many of the six channel
  // names, then its JOINTs and at most one End Site ("{", OFFSET, "}"), then "}"; after the root
  // joint only "MOTION" or the end of the text. Otherwise false, with what is wrong in fault (when
  // given); the joints read are kept all the same. Nothing is read outside the text.
  bool readHierarchy(std::string_view text, std::string* fault = nullptr);

  // The first joint of the list, null while it is empty.
  BvhTextJoint* rootJoint() const;
  // The caller keeps i below jointCount().
  BvhTextJoint* joint(std::size_t i) const { return joints_[i].get(); }
  std::size_t jointCount() const { return joints_.size(); }
  // One entry per channel of every joint, joints in list order.
  const std::vector<Column>& columns() const { return columns_; }

  // Forgets everything, then owns a ready-made tree: its joints, in depth-first pre-order, become
  // the joint list (their indices stay as the caller set them) and the columns are built over them.
  void adoptHierarchy(BvhTextJoint* root);
  // Frees the joints and the columns and drops any unfinished record.
  void clear();

 private:
  // Reads a hierarchy from the start of text; the position where reading stopped. A whole text
  // ends as if white space followed it; fault, when given, gets what leaves the BVH grammar.
  std::size_t parseHierarchy(std::string_view text, bool whole, std::string* fault);
  void parseValueRecord(std::string_view record);
  // A finished record that had waited for its delimiter.
  void parseWaitingRecord(std::string_view record);
  void notifyHierarchy();
  void rebuildColumns();

  Listener* listener_ = nullptr;
  const std::string delimiter_ = "||";
  const std::string separator_ = " ";
  std::string pending_;  // the unfinished tail of earlier pieces
  std::vector<std::unique_ptr<BvhTextJoint>> joints_;
  std::vector<Column> columns_;
};
