// Data frames as the library writes them, for tests: BVH frames in both header layouts and
// calculation frames.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace broadcasttest {

// Copies the value in the machine's byte order. memcpy is needed because offsets such as 2 and 6
// are not aligned for 4-byte types. The caller names T to fix the width and keeps the offset
// within the frame.
template <typename T>
void put(QByteArray& frame, int offset, T value) {
  std::memcpy(frame.data() + offset, &value, sizeof value);
}

// `count` is written into the header; the frame holds `values`.
inline QByteArray bvhFrame(const std::vector<float>& values, bool oldHeader = false, int avatar = 0,
                           const std::string& name = "Char00", bool withReference = false,
                           long count = -1) {
  QByteArray frame(64 + static_cast<int>(values.size() * 4), '\0');
  put<std::uint16_t>(frame, 0, 0xDDFF);
  // A negative count stands for the real number of values; another count lets a test write a
  // header that disagrees with the data.
  const auto n = count < 0 ? values.size() : static_cast<std::size_t>(count);
  // The old layout spends four bytes on the count and on each flag, the new one two and one, so
  // the avatar moves from 18 to 10 and the name from 22 to 14.
  if (oldHeader) {
    put<std::uint32_t>(frame, 2, 0x01000003);
    put<std::uint32_t>(frame, 6, static_cast<std::uint32_t>(n));
    put<std::uint32_t>(frame, 10, 1);
    put<std::uint32_t>(frame, 14, withReference ? 1 : 0);
    put<std::int32_t>(frame, 18, avatar);
    std::memcpy(frame.data() + 22, name.data(), std::min<std::size_t>(name.size(), 32));
  } else {
    put<std::uint32_t>(frame, 2, 0x01010000);
    put<std::uint16_t>(frame, 6, static_cast<std::uint16_t>(n));
    frame[8] = 1;
    frame[9] = withReference ? 1 : 0;
    put<std::int32_t>(frame, 10, avatar);
    std::memcpy(frame.data() + 14, name.data(), std::min<std::size_t>(name.size(), 32));
  }
  // An empty vector's data() may be null, which memcpy must not be given.
  if (!values.empty()) std::memcpy(frame.data() + 64, values.data(), values.size() * 4);
  return frame;
}

inline QByteArray calcFrame(const std::vector<float>& values, long count = -1) {
  QByteArray frame(64 + static_cast<int>(values.size() * 4), '\0');
  put<std::uint16_t>(frame, 0, 0x88FF);
  put<std::uint32_t>(frame, 6,
                     static_cast<std::uint32_t>(count < 0 ? values.size() : std::size_t(count)));
  if (!values.empty()) std::memcpy(frame.data() + 64, values.data(), values.size() * 4);
  return frame;
}

}  // namespace broadcasttest
