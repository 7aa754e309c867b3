/*
 * Builds outgoing frames in one pass and recovers incoming ones from a buffer that outlives each
 * call. Both directions use the same marks and checkByte. After each push, call next until it
 * returns false, since one chunk may complete several frames.
 */
#include "packet_encoder/link_frames.h"

#include "packet_encoder/packet_framing.h"

namespace tk {
namespace {

constexpr std::size_t kHeaderBytes = 8;  // enough to know any host frame's length

// The length a host frame announces; 0 when the type is not one the host sends.
std::size_t hostFrameLength(const std::uint8_t* f) {
  switch (f[1]) {
    case 1:
      return 13;
    case 7:
      return 521;
    case 10:
      return f[6];
    case 16:
      return static_cast<std::size_t>(f[6] | f[7] << 8);
    default:
      return 0;
  }
}

}  // namespace

LinkBytes encodeLinkFrame(std::uint8_t type, std::uint8_t sequence, std::uint8_t source,
                          std::uint8_t destination, const LinkBytes& body) {
  LinkBytes frame;
  frame.reserve(body.size() + 7);
  frame = {kFrameStartMark, type, sequence, source, destination};
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(checkByte(frame.data(), frame.size()));
  frame.push_back(kFrameEndMark);
  return frame;
}

LinkBytes encodeDataReply(std::uint8_t sequence, std::uint8_t source, std::uint8_t destination,
                          std::uint8_t subType, const LinkBytes& payload) {
  // The 9 counts five leading bytes, sub-type, length, check and end mark: 3 payload bytes give
  // 12. Above 246 the count no longer fits its byte.
  LinkBytes body{subType, static_cast<std::uint8_t>(payload.size() + 9)};
  body.insert(body.end(), payload.begin(), payload.end());
  return encodeLinkFrame(4, sequence, source, destination, body);
}

void HostFrameReader::push(const std::uint8_t* data, std::size_t length) {
  if (start_ > 0 && start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_.insert(pending_.end(), data, data + length);
}

bool HostFrameReader::next(LinkBytes& frame) {
  while (pending_.size() - start_ >= kHeaderBytes) {
    const std::uint8_t* at = pending_.data() + start_;
    const std::size_t length = at[0] == kFrameStartMark ? hostFrameLength(at) : 0;
    // Zero must stop here, or length - 1 below would wrap around.
    if (length < 9) {
      ++start_;
      continue;
    }
    // start_ stays put, so the same frame is tried again after the next push.
    if (length > pending_.size() - start_) return false;  // the rest has not come yet
    if (at[length - 1] != kFrameEndMark || checkByte(at, length - 2) != at[length - 2]) {
      // Step one byte, not length: a false start mark may hide a real frame inside its announced
      // span.
      ++start_;
      continue;
    }
    frame.assign(at, at + length);
    start_ += length;
    // Erasing shifts the remaining bytes, so it waits until over 4096 are consumed.
    if (start_ > 4096) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(start_));
      start_ = 0;
    }
    return true;
  }
  return false;
}

}  // namespace tk
