// Reads the header of a raw recording of any layout the library has written: the writer's
// version, the record time, one set-up record per avatar block, and counts the frames of the
// packet records. A raw file is untrusted input: every count is checked against its limits and
// against the bytes left before anything is allocated or indexed.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "CkLib/ck_files.h"
#include "ck/base/standard_bone_table.h"
#include "ck/output/avatar_setup_record.h"

namespace ck {

// How the packet records of a file are laid out and which avatar each belongs to.
struct RawFrameLayout {
  int stride = 38;                 // bytes per record
  bool avatarByteInRecord = true;  // the avatar index is byte 37; else from the sensor id
  int sensorsPerAvatar = 255;
  std::vector<std::array<int, kBoneCount>> sensorIds;  // per avatar, as bound in its record

  int AvatarCount() const { return static_cast<int>(sensorIds.size()); }
  // The avatar of a record, or -1 when the file has no such avatar.
  int AvatarOfRecord(const std::uint8_t* record) const;
};

// Counts the frames of records that arrive in pieces, so that a recording of any length is
// counted without holding it in memory.
class RawFrameCounter {
 public:
  explicit RawFrameCounter(const RawFrameLayout& layout);
  // Whole records only: a piece whose length is not a multiple of the stride drops its tail.
  void Add(const std::uint8_t* records, std::int64_t length);
  // Frames (two per device frame) of the records so far: 2 x L - 2 where L is the smallest
  // number of frame starts plus one among the avatars that have any.
  int Frames() const;

 private:
  const RawFrameLayout& layout_;
  std::vector<std::array<bool, 256>> bound_;  // per avatar: which sensor ids it binds
  std::vector<int> lastFrameId_;
  std::vector<std::int64_t> starts_;
  bool first_ = true;
};

// The frames of records held in memory; -1 for a null block.
int countRawFrames(const std::uint8_t* data, std::int64_t length, const RawFrameLayout& layout);

class RawFileReader {
 public:
  RawFileReader();
  ~RawFileReader();
  RawFileReader(const RawFileReader&) = delete;
  RawFileReader& operator=(const RawFileReader&) = delete;
  // The summary's avatar array moves with its vector, so it stays valid.
  RawFileReader(RawFileReader&&) = default;
  RawFileReader& operator=(RawFileReader&&) = default;

  // Frees the previous results and starts a zeroed summary.
  void NewInfo();
  void Release();

  // Reads the header and the avatar blocks, then measures and counts the frame records.
  // False with the last error set: 32 null path, 7 cannot open, 102 not a raw recording (or a
  // field outside its limits), 2 too many avatars, 103 no frame data, 3 no memory, 104 the file
  // ends inside a field. Nothing read from a failed file is kept. Only the header is held in
  // memory; the records are counted as they stream past, unless frameBytes asks for them (for
  // playback), which then receives all of them in one allocation.
  bool ReadHeader(const char* path, std::vector<std::uint8_t>* frameBytes = nullptr);
  // The same over the bytes of a whole file already in memory.
  bool ReadFromBytes(const std::uint8_t* file, std::size_t size);
  bool ReadFromBytes(const std::vector<std::uint8_t>& file) {
    return ReadFromBytes(file.data(), file.size());
  }

  // Valid after a successful read until the next read or Release.
  const RawFileInfo* Info() const { return valid_ ? &info_ : nullptr; }
  const std::vector<std::unique_ptr<AvatarSetupRecord>>& Avatars() const { return records_; }
  std::int64_t DataOffset() const { return dataOffset_; }
  int RecordSize() const { return recordSize_; }  // as the header says
  const RawFrameLayout& FrameLayout() const { return layout_; }

 private:
  // Parses the header from the first `available` bytes of a file of fileSize bytes: 104 when
  // they end inside it (more bytes may then be read and the parse tried again).
  int Parse(const std::uint8_t* file, std::size_t available, std::uint64_t fileSize);
  // The summary's figures once the frames are counted.
  void Finish(int frameCount);
  int ReadFile(std::FILE* file, std::vector<std::uint8_t>* frameBytes);

  RawFileInfo info_{};
  bool valid_ = false;
  std::vector<RawAvatarInfo> avatarInfos_;
  std::vector<std::unique_ptr<AvatarSetupRecord>> records_;
  std::int64_t dataOffset_ = 0;
  int recordSize_ = 0;
  RawFrameLayout layout_;
};

}  // namespace ck
