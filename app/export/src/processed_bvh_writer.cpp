/*
 * Writes one actor's motion as a BVH text file: the joint hierarchy and frame count, then a line
 * of values per frame, with optional T-pose lines at either end. Open takes the joints from the
 * solver, gives them to a parser whose columns lay out the T-pose, and writes a header with the
 * expected frameCount. WriteFrame appends lines and counts them. Finish compares the two counts
 * and has the header rewritten in place if they differ. tPoseMode and frameCount must be set
 * before Open, which uses both.
 */
#include "export/processed_bvh_writer.h"

#include <unistd.h>

#include <QDebug>
#include <QString>

#include <algorithm>
#include <utility>

#include "bvh_text/bvh_numbers.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"

namespace ts = tlcore::solver;

namespace {

// Indexed by BvhChannelType, so the order must be that of the enum.
const char* const kChannelNames[] = {"Xposition", "Yposition", "Zposition",
                                     "Xrotation", "Yrotation", "Zrotation"};

void appendTabs(std::string& text, int count) {
  if (count > 0) text.append(static_cast<std::size_t>(count), '\t');
}

void appendOffset(std::string& text, const double offset[3]) {
  text += "OFFSET ";
  appendShortest6(text, offset[0]);
  text += ' ';
  appendShortest6(text, offset[1]);
  text += ' ';
  appendShortest6(text, offset[2]);
  text += '\n';
}

// The name line and the block's head of a joint whose level has just been raised to level.
void appendBlock(std::string& text, const BvhTextJoint& joint, int level) {
  (text += joint.name) += '\n';
  // The braces stand one tab shallower than the contents: at level 2, one tab before the brace and
  // two before OFFSET.
  appendTabs(text, level - 1);
  text += "{\n";
  appendTabs(text, level);
  appendOffset(text, joint.offset);
  appendTabs(text, level);
  text += "CHANNELS ";
  text += std::to_string(joint.channels.size());
  text += ' ';
  for (BvhChannelType channel : joint.channels) {
    if (channel >= kBvhXposition && channel <= kBvhZrotation) text += kChannelNames[channel];
    text += ' ';
  }
  text += '\n';
}

// The actor's joints as a tree of parser joints with indices in depth-first pre-order.
BvhTextJoint* buildJoints(const ts::ActorSolver::BvhJoint& sourceRoot) {
  auto* root = new BvhTextJoint;
  root->name = sourceRoot.name;
  std::uint64_t index = 0;
  std::vector<std::pair<BvhTextJoint*, const ts::ActorSolver::BvhJoint*>> open{{root, &sourceRoot}};
  while (!open.empty()) {
    const auto [target, source] = open.back();
    open.pop_back();
    // Numbering on removal from the stack, not on insertion, gives the pre-order: a root with
    // children A and B, where A has a child C, yields root 0, A 1, C 2, B 3.
    target->index = index++;
    for (std::int32_t code : source->channels()) {
      target->addChannel(static_cast<BvhChannelType>(code));
    }
    // Components missing from a short vector count as 0.
    const auto at = [](const std::vector<float>& values, std::size_t i) {
      return i < values.size() ? static_cast<double>(values[i]) : 0.0;
    };
    target->setOffset(at(source->offset, 0), at(source->offset, 1), at(source->offset, 2));
    if (!source->endSite.empty()) {
      target->setEndSite(at(source->endSite, 0), at(source->endSite, 1), at(source->endSite, 2));
      // A joint with an end site is taken as a leaf, so its children are not read.
      continue;
    }
    for (const auto& child : source->children) {
      auto* joint = new BvhTextJoint;
      joint->name = child->name;
      target->addChild(joint);
    }
    // Pushed last to first, so that the first child is popped next. Pairing by i relies on
    // addChild having appended the children in source order.
    for (std::size_t i = source->children.size(); i-- > 0;) {
      open.emplace_back(target->children[i], source->children[i].get());
    }
  }
  return root;
}

}  // namespace

ProcessedBvhWriter::ProcessedBvhWriter(ts::Actor* actor, ts::ActorSolver* solver)
    : actor_(actor), solver_(solver), avatar_(actor->GetAvatarIndex()) {}

// Only closes the file. The tail pose and the corrected frame count need Finish.
ProcessedBvhWriter::~ProcessedBvhWriter() {
  if (file != nullptr) std::fclose(file);
}

// On false, file is still null, and WriteFrame and Finish then do nothing.
bool ProcessedBvhWriter::Open(const std::string& path) {
  const QString name = QString::fromLocal8Bit(path.c_str());
  const std::unique_ptr<ts::ActorSolver::BvhHierarchy> hierarchy = solver_->GetBvhHierarchy(actor_);
  if (hierarchy == nullptr || hierarchy->root == nullptr) {
    qWarning().noquote() << "No processed BVH file" << name << "- the actor has no skeleton yet.";
    return false;
  }
  // The mode includes reading because RewriteFrameCount reads the value lines back through the
  // same descriptor.
  file = std::fopen(path.c_str(), "w+b");
  if (file == nullptr) {
    qWarning().noquote() << "The processed BVH file" << name << "cannot be made.";
    return false;
  }
  path_ = path;
  root = buildJoints(*hierarchy->root);
  parser = std::make_unique<BvhTextParser>();
  parser->adoptHierarchy(root);
  channelCount = static_cast<std::uint32_t>(parser->columns().size());

  const int frequency = solver_->GetDataAcquisitionFrequency(actor_);
  if (frequency > 0) {
    frameTime = 1.0f / static_cast<float>(frequency);
  } else {
    frameTime = 0;
    qWarning().noquote() << "The recording reports no frequency; the frame time of" << name
                         << "is 0.";
  }
  WriteHeader(file);

  // The T-pose has 0 for every rotation and the joint's own offset for its position channels. The
  // channel doubles as the index into offset, so the position channels must be numbered 0 to 2.
  if (tPoseMode >= kHeadFrame) {
    tPose.assign(channelCount, 0.0f);
    for (std::size_t c = 0; c < parser->columns().size(); ++c) {
      const BvhTextParser::Column& column = parser->columns()[c];
      if (column.channel >= kBvhXposition && column.channel <= kBvhZposition) {
        tPose[c] = static_cast<float>(column.joint->offset[column.channel]);
      }
    }
  }
  // This line is counted in framesWritten_, so frameCount has to allow for it.
  if (tPoseMode == kHeadFrame || tPoseMode == kHeadAndTail) WriteFrame(tPose.data(), tPose.size());
  return true;
}

std::string ProcessedBvhWriter::HeaderText(std::uint32_t frames) const {
  std::string text = "HIERARCHY\n";
  int level = 0;
  // Without a parser, as before Open, the text has no joints.
  const std::size_t count = parser != nullptr ? parser->jointCount() : 0;
  for (std::size_t j = 0; j < count; ++j) {
    const BvhTextJoint& joint = *parser->joint(j);
    if (joint.parent == nullptr) {
      text += "ROOT ";
    } else {
      appendTabs(text, level);
      text += "JOINT ";
    }
    ++level;
    appendBlock(text, joint, level);
    if (joint.hasEndSite) {
      appendTabs(text, level);
      text += "End Site\n";
      appendTabs(text, level);
      text += "{\n";
      appendTabs(text, level + 1);
      appendOffset(text, joint.endSiteOffset);
      appendTabs(text, level);
      text += "}\n";
    }
    // Close the blocks up to the next joint's parent; after the last joint, every block.
    const BvhTextJoint* nextParent = j + 1 < count ? parser->joint(j + 1)->parent : nullptr;
    // Relies on the joints being in pre-order. With root, A, C below A, then B below the root, the
    // walk after C closes C and A, stops at the root and takes level from 3 to 1. A joint whose
    // first child comes next closes nothing.
    for (const BvhTextJoint* open = &joint; open != nullptr && open != nextParent;
         open = open->parent) {
      --level;
      appendTabs(text, level);
      text += "}\n";
    }
  }
  text += "MOTION\nFrames: ";
  text += std::to_string(frames);
  // Seven decimals, as the library's own BVH files have them: with three, 96 Hz would be written
  // 0.010 and the file would play 4 % fast.
  text += "\nFrame Time: ";
  appendFixed(text, frameTime, 7);
  text += '\n';
  return text;
}

void ProcessedBvhWriter::WriteHeader(std::FILE* stream) {
  if (stream == nullptr) return;
  const std::string header = HeaderText(frameCount);
  std::fwrite(header.data(), 1, header.size(), stream);
  // Only the header in the writer's own file marks where its value lines begin.
  if (stream == file) headerBytes_ = header.size();
}

void ProcessedBvhWriter::WriteFrame(const float* values, std::size_t count) {
  if (file == nullptr) return;
  line_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    appendShortest6(line_, values[i]);
    line_ += ' ';
  }
  // Value lines end in a space and CR LF, while header lines end in a bare line feed.
  line_ += "\r\n";
  std::fwrite(line_.data(), 1, line_.size(), file);
  ++framesWritten_;
}

void ProcessedBvhWriter::Finish() {
  if (file == nullptr) return;
  // Written before the counts are compared, so that the tail pose is included.
  if (tPoseMode == kTailFrame || tPoseMode == kHeadAndTail) WriteFrame(tPose.data(), tPose.size());
  // RewriteFrameCount works on the descriptor, past the stream's buffer, so the buffered lines
  // must reach the file first.
  bool written = std::fflush(file) == 0;
  if (written && framesWritten_ != frameCount) written = RewriteFrameCount();
  if (std::fclose(file) != 0) written = false;
  file = nullptr;
  if (!written) {
    qWarning().noquote() << "The processed BVH file" << QString::fromLocal8Bit(path_.c_str())
                         << "could not be written whole.";
  }
}

// Replaces the header by one with the true frame count. The header's length changes with the
// number of digits: going from 1000 frames to 999 makes it one byte shorter, so all value lines
// have to move by one byte.
bool ProcessedBvhWriter::RewriteFrameCount() {
  const std::string header = HeaderText(framesWritten_);
  const int fd = fileno(file);
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end < static_cast<off_t>(headerBytes_)) return false;
  const auto oldStart = static_cast<off_t>(headerBytes_);
  const auto newStart = static_cast<off_t>(header.size());
  const off_t body = end - oldStart;
  std::vector<char> chunk(std::size_t{1} << 20);
  const auto move = [&](off_t offset) {
    // The last chunk may be short: a body of 2.5 MiB moves as 1, 1 and 0.5 MiB. Any shorter read
    // or write than asked counts as failure.
    const auto length =
        static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(chunk.size()), body - offset));
    return pread(fd, chunk.data(), length, oldStart + offset) == static_cast<ssize_t>(length) &&
           pwrite(fd, chunk.data(), length, newStart + offset) == static_cast<ssize_t>(length);
  };
  const auto chunkSize = static_cast<off_t>(chunk.size());
  if (newStart < oldStart) {
    // The value lines move towards the start: front to back, then the tail is cut.
    for (off_t offset = 0; offset < body; offset += chunkSize) {
      if (!move(offset)) return false;
    }
    if (ftruncate(fd, newStart + body) != 0) return false;
  } else if (newStart > oldStart) {
    // Towards the end: back to front, so that nothing is overwritten before it is moved.
    for (off_t offset = (body - 1) / chunkSize * chunkSize; body > 0 && offset >= 0;
         offset -= chunkSize) {
      if (!move(offset)) return false;
    }
  }
  // Headers of equal length come straight here. Otherwise the header must wait until the value
  // lines have moved, as a longer one would overwrite the first of them.
  if (pwrite(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    return false;
  }
  headerBytes_ = header.size();
  return true;
}
