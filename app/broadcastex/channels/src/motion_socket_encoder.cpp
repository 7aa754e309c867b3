/*
 * Turns solver frames into the bytes a channel sends, either as an unchanged copy or as readable
 * text. Each method replaces the whole of *out, and the text forms end with a terminator even when
 * the frame cannot be read.
 */
#include "broadcastex/motion_socket_encoder.h"

#include <QString>

#include <cstdio>

#include "tlcore/solver/data_frame_reader.h"

using tlcore::solver::DataFrameInfo;

// A negative size gives an empty block; QByteArray itself would read up to a zero byte.
void VTMotionSocketBinaryEncoder::encodeBvh(const char* frame, int size, QByteArray* out,
                                            unsigned /*actorTag*/) {
  *out = QByteArray(frame, size < 0 ? 0 : size);
}

void VTMotionSocketBinaryEncoder::encodeCalc(const char* frame, int size, QByteArray* out) {
  *out = QByteArray(frame, size < 0 ? 0 : size);
}

void VTMotionSocketTextEncoder::encodeBvh(const char* frame, int size, QByteArray* out,
                                          unsigned /*actorTag*/) {
  // Avatar 0 named A with values 1.5 and -2 gives "0 A 1.50 -2.00 ||"; an unreadable frame gives
  // just "||".
  QString text;
  const auto info = tlcore::solver::readBvhDataFrame(
      reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(frame), size);
  if (info) {
    text = QString::asprintf("%d %s ", info->avatar, info->AvatarName().c_str());
    char number[64];
    for (std::size_t i = 0; i < info->valueCount; ++i) {
      std::snprintf(number, sizeof number, "%.2f ", static_cast<double>(info->Value(i)));
      text += QLatin1String(number);
    }
  }
  text += QLatin1String("||");
  *out = text.toLocal8Bit();
}

void VTMotionSocketTextEncoder::encodeCalc(const char* frame, int size, QByteArray* out) {
  QString text;
  const auto info = tlcore::solver::readCalculationDataFrame(
      reinterpret_cast<const _tagQVX_PIPE_DATA_FRAME*>(frame), size);
  if (info) {
    for (std::size_t i = 0; i < info->valueCount; ++i) {
      // Six significant digits: 0.5 stays "0.5", 1234567 becomes "1.23457e+06".
      text += QString::number(static_cast<double>(info->Value(i)), 'g', 6);
      text += QLatin1Char(' ');
    }
  }
  text += QLatin1Char('\n');
  *out = text.toLocal8Bit();
}
