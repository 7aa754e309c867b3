// Writes an avatar's solved motion to a BVH file while it streams: one line of channel values
// per frame goes through the buffered writer into a ".txt" file; closing puts the hierarchy, the
// frame count and the frame time in front and leaves the complete ".bvh" file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ck/base/status.h"
#include "ck/output/data_export.h"

namespace ck {

// What is left of a BVH export once its motion lines are closed: the header put in front of
// them. It copies every line, so the exporter's owner runs it after letting go of its locks.
struct BvhFileFinish {
  std::string motionPath;  // the ".txt" file of the motion lines
  std::string finalPath;   // the ".bvh" file planned at open
  std::string hierarchy;
  long frames = 0;
  double frameTime = 0.0;

  // Writes the ".bvh" file and deletes the ".txt" file, then gives the path used (a numbered one
  // when the planned name has been taken since). Failure 7 when it cannot: the lines stay in the
  // ".txt".
  Status Run(std::string* usedPath = nullptr) const;
};

class DataExportBvhFile : public DataExport {
 public:
  // Gives the hierarchy text ("HIERARCHY" ... "MOTION\n") of the skeleton whose channels are
  // pushed; asked once per export, when it opens.
  using HierarchySource = std::function<std::string()>;

  explicit DataExportBvhFile(HierarchySource hierarchy = {});
  ~DataExportBvhFile() override;

  void SetHierarchySource(HierarchySource hierarchy) { hierarchy_ = std::move(hierarchy); }
  // Values per frame. A running export keeps the count it opened with: its hierarchy text and
  // its lines must agree; the new count applies from the next export.
  void SetChannelCount(int count);
  int ChannelCount() const { return channelCount_; }
  void SetFrameTime(double seconds) { frameTime_ = seconds; }

  // Opens "<baseName>_<date and time>.txt" and returns the ".bvh" path the export will have
  // when it closes; null when the file cannot be made.
  const char* OpenBvh(const char* baseName);
  // One frame of channel values; count values are taken, padded or cut to the channel count.
  int PushValues(const float* values, int count) { return PushFloats(values, count); }
  // Finishes the ".bvh" file (a failure is reported). A second close, or a close without an
  // export, changes nothing.
  void Close() override;
  // Closes the motion lines only and hands back the rest of the work; nothing when no export
  // ran or the lines could not all be written (failure 7 reported; they stay in their ".txt").
  std::optional<BvhFileFinish> CloseMotion();

  const char* FinalPath() const { return finalPath_.c_str(); }
  // Frames written by the current or last export.
  int FrameCount() const { return frameCount_; }

 protected:
  void WriteRecord(const void* record, int size) override;
  // Formats the lines into large blocks and writes each block at once.
  void WriteRecords(const std::uint8_t* records, int count, int size) override;

 private:
  void WriteBlock(const char* begin, const char* end);

  HierarchySource hierarchy_;
  std::string hierarchyText_;  // taken at open
  // Motion lines waiting to be written; sized at open. Used by one writer at a time: the writer
  // thread or the close, which joins the writer first.
  std::vector<char> block_;
  std::size_t lineCapacity_ = 0;  // longest line of the channel count
  int channelCount_ = 0;
  int exportChannelCount_ = 0;
  int frameCount_ = 0;
  double frameTime_ = 1.0 / 96.0;
  std::string finalPath_;
};

}  // namespace ck
