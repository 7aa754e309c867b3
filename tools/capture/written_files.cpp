/*
 * Reads finished capture files back from disk to count what they hold, and words library errors
 * for the user. recordsIn picks a reader by file kind. A file that is missing, unreadable or
 * without a usable count gives 0, so a caller cannot tell it from an empty one.
 */
#include "written_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtGlobal>

#include "CkLib.h"

namespace capture {
namespace {

long long bvhFrames(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Takes the count that the header states, without counting motion lines: "Frames: 240" gives
    // 240, and text that is no number gives 0.
    if (line.startsWith("Frames:")) return line.mid(7).trimmed().toLongLong();
  }
  return 0;
}

// The lines after the column header.
long long textSamples(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  QTextStream in(&file);
  bool data = false;
  long long samples = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Counted before the header test below, so the FrameId line itself is not a sample.
    if (data && !line.isEmpty()) ++samples;
    if (line.startsWith("FrameId")) data = true;
  }
  return samples;
}

}  // namespace

long long recordsIn(FileKind kind, const QString& path) {
  switch (kind) {
    case FileKind::kRaw: {
      const RawFileInfo* info = CkGetRawFileInfo(path.toLocal8Bit().constData());
      return info != nullptr && info->frameCount > 0 ? info->frameCount : 0;
    }
    case FileKind::kBvh:
      return bvhFrames(path);
    case FileKind::kText:
      return textSamples(path);
  }
  return 0;
}

QString libraryFailure() {
  const QString message = QString::fromLocal8Bit(CkGetLastErrorMessage());
  const auto system = QRegularExpression("System error code: (\\d+)").match(message);
  if (system.hasMatch()) return qt_error_string(system.captured(1).toInt());
  return message;
}

QString bvhMotionLines(const QString& bvhPath) {
  QString path = bvhPath;
  // Case matters: walk.bvh gives walk.txt, but walk.BVH comes back unchanged.
  if (path.endsWith(".bvh")) path.replace(path.size() - 3, 3, "txt");
  return path;
}

}  // namespace capture
