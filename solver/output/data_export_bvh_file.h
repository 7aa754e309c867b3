// Writes an avatar's solved motion to a BVH file while it streams: one line of channel values
// per frame goes through the buffered writer into a ".txt" file; closing puts the hierarchy, the
// frame count and the frame time in front and leaves the complete ".bvh" file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/data_export.h"

namespace ck {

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
  double FrameTime() const { return frameTime_; }

  // Opens "<baseName>_<date and time>.txt" and returns the ".bvh" path the export will have
  // when it closes; null when the file cannot be made.
  const char* OpenBvh(const char* baseName);
  // One frame of channel values; count values are taken, padded or cut to the channel count.
  int PushValues(const float* values, int count) { return PushFloats(values, count); }
  // Finishes the ".bvh" file. A second close, or a close without an export, changes nothing.
  void Close() override;

  const char* FinalPath() const { return finalPath_.c_str(); }
  // Frames written by the current or last export.
  int FrameCount() const { return frameCount_; }

 protected:
  void WriteRecord(const void* record, int size) override;

 private:
  bool WriteBvhFile();
  bool WriteMotionHeader(std::FILE* file) const;

  HierarchySource hierarchy_;
  std::string hierarchyText_;  // taken at open
  std::vector<char> line_;     // sized at open for the channel count
  int channelCount_ = 0;
  int exportChannelCount_ = 0;
  int frameCount_ = 0;
  double frameTime_ = 1.0 / 96.0;
  std::string finalPath_;
};

}  // namespace ck
