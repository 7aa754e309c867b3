// tk_resource_maker <resources folder>: writes our own minimal resource files.
// tk_resource_maker --loading-frames <folder>: writes the frames of the loading animation.
// tk_resource_maker --search-frames <folder>: writes the frames of the searching animation.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "resource_maker.h"

namespace resource_maker {

// Gives every caller the same contract: true only when the whole array was accepted, otherwise a
// message on stderr and false. An empty array also counts as success and leaves an empty file, so
// callers that encode pictures test for empty bytes first.
bool writeResourceFile(const QString& resourcesDir, const QString& relativePath,
                       const QByteArray& bytes) {
  const QString path = QDir(resourcesDir).filePath(relativePath);
  // The result is not looked at because a folder that could not be made shows up as a failed open
  // just below.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A short write or -1 differs from the size and counts as failure; the file may then already be
  // truncated.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (%lld bytes)\n", qPrintable(relativePath), static_cast<long long>(bytes.size()));
  return true;
}

}  // namespace resource_maker

int main(int argc, char** argv) {
  // The constructor of QApplication picks the platform plugin, so the variable has to be set
  // before it. A value already in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--loading-frames") {
    return resource_maker::writeLoadingFrames(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  }
  if (argc == 3 && QByteArray(argv[1]) == "--search-frames") {
    return resource_maker::writeSearchFrames(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: tk_resource_maker <resources folder>\n"
                 "       tk_resource_maker --loading-frames <folder>\n"
                 "       tk_resource_maker --search-frames <folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // The chain stops at the first writer that fails; files written before it stay in place.
  const bool ok = resource_maker::writeLayoutStates(dir) && resource_maker::writePictures(dir) &&
                  resource_maker::writeSounds(dir) && resource_maker::writeModelTemplates(dir) &&
                  resource_maker::writePlaybackPictures(dir) &&
                  resource_maker::writeFreqManagerResources(dir) &&
                  resource_maker::writeDeviceListPictures(dir) &&
                  resource_maker::writeCapturePictures(dir) &&
                  resource_maker::writeCompassCalibrationResources(dir);
  return ok ? 0 : 1;
}
