#include "free_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace tlsdk {
namespace internal {

QString firstFreePath(const QString& folder, const QString& fileName) {
  const QDir dir(folder);
  QString path = dir.filePath(fileName);
  // QFileInfo::exists follows links; a dangling link still takes the name.
  for (int number = 2; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++number) {
    path = dir.filePath(fileName + QString::number(number));
  }
  return path;
}

}  // namespace internal
}  // namespace tlsdk
