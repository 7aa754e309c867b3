// view3d_shot: draws the 3D view's render window with chosen switches and writes a PNG of it.
#include <QApplication>
#include <QImage>
#include <QTextStream>

#include "view3d_shot/shot.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  QTextStream out(stdout);
  QTextStream err(stderr);
  if (arguments.contains("-h") || arguments.contains("--help")) {
    out << view3d_shot::shotHelp();
    return 0;
  }
  view3d_shot::ShotOptions options;
  QString error;
  if (!view3d_shot::parseShotOptions(arguments, options, error)) {
    err << "view3d_shot: " << error << "\n(view3d_shot --help lists the options)\n";
    return 2;
  }
  const QImage shot = view3d_shot::takeShot(options, error);
  if (shot.isNull()) {
    err << "view3d_shot: " << error << "\n";
    return 1;
  }
  if (!shot.save(options.output, "PNG")) {
    err << "view3d_shot: cannot write " << options.output << "\n";
    return 1;
  }
  out << options.output << ": " << shot.width() << " x " << shot.height() << "\n";
  return 0;
}
