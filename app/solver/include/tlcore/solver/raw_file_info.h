// A copy of a raw recording's header, for the recording browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tlcore {
namespace solver {

// Its own copy of what the library reads from a raw recording's header, laid out as the library's
// packed record with the avatar records placed right behind the 36-byte header (1432 bytes each)
// and every accelerometer code turned into its range in g (8, 16, 24; 25 for an unknown code).
class RawFileInfo {
 public:
  class AvatarInfo {
   public:
    // The name field: its characters up to the first zero byte, at most 32.
    std::string GetName() const;
    // As written: 0 and 4 single arm, 1 upper body, 2 full body, 3 lower body, others as stored.
    int GetSensorCombinationMode() const;
    const float* GetFrontDirection() const;  // three floats
    const float* GetBodyDimensions() const;  // twelve floats, metres
    // The standard bones that carry a sensor, ascending.
    void GetBoundBones(std::vector<int>& bones) const;

   private:
    friend class RawFileInfo;
    explicit AvatarInfo(const std::uint8_t* record) : record_(record) {}
    const std::uint8_t* record_;
  };

  static constexpr std::size_t kHeaderBytes = 36;
  static constexpr std::size_t kAvatarBytes = 1432;

  // Asks the library; a missing file or one that is not a raw recording leaves the copy null.
  explicit RawFileInfo(const std::string& path);
  bool IsNull() const { return block_ == nullptr; }

  const std::uint16_t* GetLibVersion() const;  // major, minor, build, revision
  // The creation time, local: year, month 1 to 12, day, hour, minute, second.
  struct CreationTime {
    int year, month, day, hour, minute, second;
  };
  CreationTime GetCreationTime() const;
  int GetDeviceType() const;
  int GetFrequency() const;
  int GetFrameCount() const;
  int GetDuration() const;
  int GetAvatarCount() const;
  // The caller keeps 0 <= index < GetAvatarCount().
  AvatarInfo GetAvatarInfo(int index) const;

  // The copy itself.
  const std::uint8_t* Bytes() const { return block_.get(); }
  std::size_t ByteSize() const { return size_; }

 private:
  int ReadInt(std::size_t offset) const;

  struct FreeBlock {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t, FreeBlock> block_;
  std::size_t size_ = 0;
};

}  // namespace solver
}  // namespace tlcore
