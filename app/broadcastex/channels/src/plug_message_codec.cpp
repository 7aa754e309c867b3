/*
 * Turns plug messages into framed bytes and back. A frame is a four-byte magic, a little-endian
 * payload length and the payload: AAAA marks plain protobuf, CCCC the same protobuf in gzip form.
 * The build functions fill a message from solver data, and framePlain or the Compressor then wraps
 * it. In the other direction PlugRequestReader collects stream bytes, cuts out whole frames,
 * passes them to parseFrame and finds its way back to the next magic after bad input.
 */
#include "broadcastex/plug_message_codec.h"

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "TELLUR_PLUG_MESSAGE.pb.h"
#include "broadcastex/zero_copy_streams.h"
#include "tlcore/solver/data_frame_reader.h"

namespace plugcodec {
namespace {

using TellurPlugs::BVH_JOIN;
using TellurPlugs::COMMAND;
using TellurPlugs::TELLUR_PLUGIN_MESSAGE;

// Overwrites four bytes that must already exist. A length of 300 is stored as 2C 01 00 00 on any
// host.
void putLength(QByteArray* out, int at, std::uint32_t length) {
  qToLittleEndian<quint32>(length, reinterpret_cast<uchar*>(out->data() + at));
}

// The caller has to make sure that four bytes are present from `at` on.
std::uint32_t lengthAt(const QByteArray& bytes, int at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

// Inflates a gzip or zlib stream; false when it is broken or grows beyond the bound.
bool inflateBounded(const char* data, std::size_t size, std::string* out) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;  // gzip or zlib, detected
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = static_cast<uInt>(size);
  out->clear();
  char chunk[16 * 1024];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    out->append(chunk, sizeof chunk - stream.avail_out);
    // Checked after each chunk, so the output passes the bound by at most 16 KiB. On failure `out`
    // keeps what was inflated so far and must not be used.
    if (out->size() > kMaxInflatedBytes) {
      result = Z_DATA_ERROR;
      break;
    }
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      result = Z_DATA_ERROR;  // the stream ends before its end
      break;
    }
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

// Walks the joint tree depth first. Channel codes outside 0 to 5 are left out, as they have no
// enum value here, and null children are skipped.
void fillJoint(const tlcore::solver::ActorSolver::BvhJoint& joint, BVH_JOIN* out) {
  out->set_joinname(joint.name);
  for (std::int32_t code : joint.channels())
    if (code >= 0 && code <= 5) out->add_channels(static_cast<BVH_JOIN::Channel>(code));
  // Missing components become zero: {1, 2} is sent as 1, 2, 0.
  auto setVector = [](const std::vector<float>& values, TellurPlugs::BVH_VECTOR* vector) {
    vector->set_x(values.size() > 0 ? values[0] : 0.F);
    vector->set_y(values.size() > 1 ? values[1] : 0.F);
    vector->set_z(values.size() > 2 ? values[2] : 0.F);
  };
  setVector(joint.offset, out->mutable_offset());
  // Only set when there is an end site, so its presence tells a reader that the joint has one.
  if (!joint.endSite.empty()) setVector(joint.endSite, out->mutable_endsite());
  for (const auto& child : joint.children)
    if (child) fillJoint(*child, out->add_childjoin());
}

}  // namespace

// One deflate stream serves all messages of a Compressor. It lives on the heap because zlib's
// state points back at its z_stream, which therefore must not move. `ready` guards every later
// call on it.
struct Compressor::State {
  z_stream stream{};
  bool ready = false;
};

Compressor::Compressor() : state_(std::make_unique<State>()) {
  // Gzip wrapper (15 + 16), default level, memory and strategy: the bytes of a fresh gzip stream.
  state_->ready = deflateInit2(&state_->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
}

Compressor::~Compressor() {
  if (state_->ready) deflateEnd(&state_->stream);
}

void Compressor::appendCompressed(const TELLUR_PLUGIN_MESSAGE& message, QByteArray* out) {
  // The output stream writes after what the array already holds, so the previous message has to be
  // cleared first.
  serialized_.resize(0);
  {
    QByteArrayZeroCopyOutputStream stream(&serialized_);
    message.SerializeToZeroCopyStream(&stream);
  }
  const int start = out->size();
  out->append("CCCC", 4);
  // Four zero bytes hold the place of the length, which is known only after compression.
  out->append(4, '\0');
  if (!state_->ready) return;
  z_stream& stream = state_->stream;
  deflateReset(&stream);
  // With room for the worst case a single deflate call with Z_FINISH completes the stream; the
  // unused tail is cut off afterwards.
  const uLong bound = deflateBound(&stream, static_cast<uLong>(serialized_.size()));
  const int before = out->size();
  out->resize(before + static_cast<int>(bound) + 32);
  // The pointers are taken after the resize, since that may move the buffer.
  stream.next_in = reinterpret_cast<Bytef*>(serialized_.data());
  stream.avail_in = static_cast<uInt>(serialized_.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->data() + before);
  stream.avail_out = static_cast<uInt>(out->size() - before);
  deflate(&stream, Z_FINISH);
  out->resize(out->size() - static_cast<int>(stream.avail_out));
  // The length counts the payload alone. If the frame starts at 10 and the array ends at 68, the
  // eight header bytes are taken off and 50 is stored.
  putLength(out, start + 4, static_cast<std::uint32_t>(out->size() - start - kHeaderBytes));
}

QByteArray framePlain(const TELLUR_PLUGIN_MESSAGE& message) {
  const std::string payload = message.SerializeAsString();
  QByteArray out("AAAA", 4);
  out.append(4, '\0');
  putLength(&out, 4, static_cast<std::uint32_t>(payload.size()));
  out.append(payload.data(), static_cast<int>(payload.size()));
  return out;
}

// Bytes beyond the stated length are ignored. A 20-byte frame has room for 12 payload bytes, so a
// length of 13 is refused before anything is read.
bool parseFrame(const QByteArray& frame, TELLUR_PLUGIN_MESSAGE* message) {
  if (frame.size() < kHeaderBytes) return false;
  const std::uint32_t length = lengthAt(frame, 4);
  if (length > static_cast<std::uint32_t>(frame.size() - kHeaderBytes)) return false;
  const char* payload = frame.constData() + kHeaderBytes;
  if (std::memcmp(frame.constData(), "AAAA", 4) == 0)
    return message->ParseFromArray(payload, static_cast<int>(length));
  if (std::memcmp(frame.constData(), "CCCC", 4) == 0) {
    std::string inflated;
    return inflateBounded(payload, length, &inflated) && message->ParseFromString(inflated);
  }
  return false;
}

// Clearing first lets the caller reuse one message; an empty map still gives a valid command with
// an empty list.
void buildActorList(const ActorTagMapName& actors, TELLUR_PLUGIN_MESSAGE* message) {
  message->Clear();
  message->set_message(TELLUR_PLUGIN_MESSAGE::COMMAND);
  COMMAND* command = message->mutable_command();
  command->set_cmdtype(COMMAND::Notify_ActorsList);
  auto* map = command->mutable_actorslist()->mutable_map();
  for (auto it = actors.begin(); it != actors.end(); ++it)
    (*map)[it.key()] = it.value().toStdString();
}

void buildHeader(const tlcore::solver::ActorSolver::BvhHierarchy& hierarchy,
                 TELLUR_PLUGIN_MESSAGE* message) {
  message->Clear();
  message->set_message(TELLUR_PLUGIN_MESSAGE::HEADER_DATA);
  auto* header = message->mutable_header();
  header->set_actortag(hierarchy.actorId);
  header->set_actorname(hierarchy.name);
  BVH_JOIN* root = header->mutable_rootjoin();
  if (hierarchy.root) {
    // Without a root the header still carries one joint, with an empty name and a zero offset, so
    // the root is present in each header.
    fillJoint(*hierarchy.root, root);
  } else {
    root->set_joinname(std::string());
    root->mutable_offset()->set_x(0);
    root->mutable_offset()->set_y(0);
    root->mutable_offset()->set_z(0);
  }
}

bool buildFrame(const char* frame, int size, unsigned actorTag, TELLUR_PLUGIN_MESSAGE* message) {
  const auto info = tlcore::solver::readBvhDataFrame(
      reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(frame), size);
  if (!info) return false;
  message->Clear();
  message->set_message(TELLUR_PLUGIN_MESSAGE::FRAME_DATA);
  auto* out = message->mutable_frame();
  out->set_actortag(actorTag);
  out->set_actorname(info->AvatarName());
  // With a reference the first six values are skipped: of 66 values 60 are sent.
  const std::size_t first = info->withReference ? 6 : 0;
  auto* values = out->mutable_motiondata();
  // Both counts are unsigned, so with fewer values than are skipped the subtraction would wrap to
  // a huge number.
  if (info->valueCount > first) values->Reserve(static_cast<int>(info->valueCount - first));
  for (std::size_t i = first; i < info->valueCount; ++i) values->Add(info->Value(i));
  return true;
}

void PlugRequestReader::resync() {
  const int plain = buffer_.indexOf("AAAA");
  const int compressed = buffer_.indexOf("CCCC");
  // A search that finds nothing gives -1, which must not win the minimum; with both found, the
  // earlier one is taken.
  int next = plain < 0 ? compressed : (compressed < 0 ? plain : std::min(plain, compressed));
  // Without a magic, keep only what may be the start of one.
  if (next < 0) next = std::max(0, buffer_.size() - 3);
  buffer_.remove(0, next);
}

// Bytes may arrive cut at any point. An unfinished frame stays in buffer_ for the next call, and
// one call can return several requests or none.
std::vector<std::unique_ptr<TELLUR_PLUGIN_MESSAGE>> PlugRequestReader::feed(
    const QByteArray& bytes) {
  std::vector<std::unique_ptr<TELLUR_PLUGIN_MESSAGE>> requests;
  buffer_.append(bytes);
  while (buffer_.size() >= 4) {
    const bool plain = std::memcmp(buffer_.constData(), "AAAA", 4) == 0;
    const bool compressed = std::memcmp(buffer_.constData(), "CCCC", 4) == 0;
    // Each pass removes at least one byte or leaves fewer than four, so the loop ends. For "xxCCC"
    // two bytes go and "CCC" waits for a possible fourth.
    if (!plain && !compressed) {
      ++dropped_;
      resync();
      continue;
    }
    if (buffer_.size() < kHeaderBytes) break;
    const std::uint32_t length = lengthAt(buffer_, 4);
    if (length > kMaxRequestBytes) {
      // Nothing of it is read: skip its header and go on at the next magic.
      buffer_.remove(0, kHeaderBytes);
      ++dropped_;
      resync();
      continue;
    }
    if (static_cast<std::uint32_t>(buffer_.size() - kHeaderBytes) < length) break;
    const int whole = kHeaderBytes + static_cast<int>(length);
    auto message = std::make_unique<TELLUR_PLUGIN_MESSAGE>();
    if (parseFrame(buffer_.left(whole), message.get()))
      requests.push_back(std::move(message));
    else
      ++dropped_;
    // The frame's end is known even if its content did not parse, so it is removed whole and no
    // search for a magic is needed.
    buffer_.remove(0, whole);
  }
  return requests;
}

}  // namespace plugcodec
