/*
 * Builds requests and replies for the channel and parses replies, with protobuf doing the
 * encoding. A reply is a header and a body laid end to end with no separator, so readHeader parses
 * the header by hand to learn where it stops, and parseReply then gives exactly the announced
 * bytes to the message type the header names. The three reply builders go through reply, which
 * writes the size parseReply relies on.
 */
#include "cardwright/sdcard_messages.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cmath>
#include <string>

#include "sdcard_client_msg.pb.h"
#include "sdcard_msg.pb.h"

namespace cardwright {
namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

QByteArray toBytes(const std::string& s) { return QByteArray(s.data(), int(s.size())); }

// Reads the reply header field by field until both fields are there; its length is what that
// took. False for a header that is cut off, carries another field or repeats one.
bool readHeader(const char* data, int length, CommMsg::MessageHeader& header, int& headerLength) {
  CodedInputStream in(reinterpret_cast<const std::uint8_t*>(data), length);
  bool haveType = false, haveSize = false;
  while (!(haveType && haveSize)) {
    // At the end of the data ReadTag gives 0, which also carries the varint wire type; reading the
    // value then fails, so a cut-off header is refused.
    const std::uint32_t tag = in.ReadTag();
    std::uint32_t value = 0;
    if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_VARINT) return false;
    if (!in.ReadVarint32(&value)) return false;
    const int field = WireFormatLite::GetTagFieldNumber(tag);
    if (field == CommMsg::MessageHeader::kMsgTypeFieldNumber && !haveType) {
      if (!CommMsg::MessageHeader::MessageType_IsValid(static_cast<int>(value))) return false;
      header.set_msgtype(static_cast<CommMsg::MessageHeader::MessageType>(value));
      haveType = true;
    } else if (field == CommMsg::MessageHeader::kMsgSizeFieldNumber && !haveSize) {
      // The cast turns a negative size back into a negative number, which parseReply refuses.
      header.set_msgsize(static_cast<std::int32_t>(value));
      haveSize = true;
    } else {
      return false;
    }
  }
  // The position is the header's length: a size of 300 needs two varint bytes, so the header takes
  // 5 bytes instead of 4.
  headerLength = in.CurrentPosition();
  return true;
}

QByteArray reply(CommMsg::MessageHeader::MessageType type, const std::string& body) {
  CommMsg::MessageHeader header;
  header.set_msgtype(type);
  header.set_msgsize(static_cast<std::int32_t>(body.size()));
  return toBytes(header.SerializeAsString() + body);
}

}  // namespace

QByteArray requestBytes(Request request) {
  Comm_SDClient_Msg::MessageHeader header;
  // The number is cast straight across, so the values of Request have to match those of the
  // message enum.
  header.set_msgtype(static_cast<Comm_SDClient_Msg::MessageHeader::MessageType>(request));
  return toBytes(header.SerializeAsString());
}

bool parseReply(const char* data, int length, Reply& out) {
  if (!data || length <= 0) return false;
  CommMsg::MessageHeader header;
  int headerLength = 0;
  if (!readHeader(data, length, header, headerLength)) return false;
  const int size = header.msgsize();
  // With 20 bytes and a 4-byte header, a size of 16 is accepted and 17 is refused as a cut-off
  // body.
  if (size < 0 || size > length - headerLength) return false;
  const char* body = data + headerLength;

  // A local reply is filled and handed over only at the end, so a failure leaves the caller's
  // reply untouched.
  Reply reply;
  switch (header.msgtype()) {
    case CommMsg::MessageHeader::TSearchFileDir: {
      CommMsg::SearchDir message;
      if (!message.ParseFromArray(body, size)) return false;
      reply.kind = Reply::Kind::kSearchDir;
      reply.folder = QString::fromStdString(message.strsearchdir());
      break;
    }
    case CommMsg::MessageHeader::TSaveFileDir: {
      CommMsg::SaveFileDir message;
      if (!message.ParseFromArray(body, size)) return false;
      reply.kind = Reply::Kind::kSaveDir;
      reply.folder = QString::fromStdString(message.strsavedir());
      break;
    }
    case CommMsg::MessageHeader::TBodyDimension: {
      CommMsg::BodyDimesion m;
      if (!m.ParseFromArray(body, size)) return false;
      reply.kind = Reply::Kind::kBodyDimension;
      reply.title = QString::fromStdString(m.title());
      // The order matters: HostLink uses the index as a BodyDimension::Length.
      reply.centimetres = {m.body(),       m.footlength(),    m.forearm(),  m.head(),
                           m.heelheight(), m.hipwidth(),      m.lowerleg(), m.neck(),
                           m.palm(),       m.shoulderwidth(), m.upperarm(), m.upperleg()};
      // NaN compares false with 0, so the sign test alone would let it through.
      for (double v : reply.centimetres)
        if (!std::isfinite(v) || v <= 0) return false;
      break;
    }
  }
  out = reply;
  return true;
}

QByteArray searchDirReply(const QString& folder) {
  CommMsg::SearchDir body;
  body.set_strsearchdir(folder.toStdString());
  return reply(CommMsg::MessageHeader::TSearchFileDir, body.SerializeAsString());
}

QByteArray saveDirReply(const QString& folder) {
  CommMsg::SaveFileDir body;
  body.set_strsavedir(folder.toStdString());
  return reply(CommMsg::MessageHeader::TSaveFileDir, body.SerializeAsString());
}

QByteArray bodyDimensionReply(const QString& title, const std::array<double, 12>& v) {
  CommMsg::BodyDimesion m;
  m.set_title(title.toStdString());
  // The indexes follow the list in parseReply, so a set built here parses back in the same order.
  m.set_body(v[0]);
  m.set_footlength(v[1]);
  m.set_forearm(v[2]);
  m.set_head(v[3]);
  m.set_heelheight(v[4]);
  m.set_hipwidth(v[5]);
  m.set_lowerleg(v[6]);
  m.set_neck(v[7]);
  m.set_palm(v[8]);
  m.set_shoulderwidth(v[9]);
  m.set_upperarm(v[10]);
  m.set_upperleg(v[11]);
  return reply(CommMsg::MessageHeader::TBodyDimension, m.SerializeAsString());
}

}  // namespace cardwright
