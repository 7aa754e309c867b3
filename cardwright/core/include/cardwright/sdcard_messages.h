// The messages between Cardwright and its host, inside the user data of the app-comm channel.
//
// A request is the serialised Comm_SDClient_Msg.MessageHeader alone (0x08 and the type). A reply
// is a serialised CommMsg.MessageHeader (MsgType, MsgSize) followed by a body of MsgSize bytes:
// SearchDir, BodyDimesion or SaveFileDir. The header is read by its own length, which is 4 bytes
// while MsgSize stays below 128 and more for longer bodies; bytes after the body are ignored.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace cardwright {

enum class Request { kSearchFileDir = 0, kBodyDimension = 1, kSaveFileDir = 2 };

// The user data of a request.
QByteArray requestBytes(Request request);

struct Reply {
  enum class Kind { kSearchDir = 0, kBodyDimension = 1, kSaveDir = 2 };
  Kind kind = Kind::kSearchDir;
  // The folder of a kSearchDir or kSaveDir reply.
  QString folder;
  // The set of a kBodyDimension reply, its lengths in the host message's order (BodyDimension).
  QString title;
  std::array<double, 12> centimetres{};
};

// False, and nothing else read, for user data that is shorter than its header or body says, a
// header or body that does not parse or lacks a field, a negative MsgSize, an unknown type, or a
// body-size set with a length that is not a finite positive number.
bool parseReply(const char* data, int length, Reply& out);

// The user data of a reply, as a host writes it (for hosts and tests).
QByteArray searchDirReply(const QString& folder);
QByteArray saveDirReply(const QString& folder);
QByteArray bodyDimensionReply(const QString& title, const std::array<double, 12>& centimetres);

}  // namespace cardwright
