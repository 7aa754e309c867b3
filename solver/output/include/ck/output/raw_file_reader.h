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
#include "ck/base/status.h"
#include "ck/output/avatar_setup_record.h"
#include "ck/output/raw_frame_counter.h"

namespace ck {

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
  // A failure: 32 null path, 7 cannot open, 102 not a raw recording (or a
  // field outside its limits), 2 too many avatars, 103 no frame data, 3 no memory, 104 the file
  // ends inside a field. Nothing read from a failed file is kept. Only the header is held in
  // memory; the records are counted as they stream past, unless frameBytes asks for them (for
  // playback), which then receives all of them in one allocation.
  Status ReadHeader(const char* path, std::vector<std::uint8_t>* frameBytes = nullptr);
  // The same over the bytes of a whole file already in memory.
  Status ReadFromBytes(const std::uint8_t* file, std::size_t size);
  Status ReadFromBytes(const std::vector<std::uint8_t>& file) {
    return ReadFromBytes(file.data(), file.size());
  }

  // Valid after a successful read until the next read or Release.
  const RawFileInfo* Info() const { return valid_ ? &info_ : nullptr; }
  const std::vector<std::unique_ptr<AvatarSetupRecord>>& Avatars() const { return records_; }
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
