// view3d_shot: draws the 3D view's render window with chosen switches and writes a PNG of it.
#include <QApplication>
#include <QImage>
#include <QTextStream>

#include "view3d_shot/shot.h"
#include "view_tool_options/view_tool_options.h"

int main(int argc, char** argv) {
  // Help is answered under a QCoreApplication, which needs no display, so it also works where
  // constructing the QApplication below would abort.
  if (view_tools::asksForHelp(argc, argv)) {
    QCoreApplication core(argc, argv);
    QTextStream(stdout) << view3d_shot::shotHelp();
    return 0;
  }
  QApplication application(argc, argv);
  // QApplication has already taken out the options Qt handles itself, such as -platform; the
  // program name goes next, leaving only this tool's own arguments.
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  QTextStream out(stdout);
  QTextStream err(stderr);
  view3d_shot::ShotOptions options;
  QString error;
  if (!view3d_shot::parseShotOptions(arguments, options, error)) {
    return view_tools::refuseArguments("view3d_shot", error);
  }
  const QImage shot = view3d_shot::takeShot(options, error);
  if (shot.isNull()) {
    err << "view3d_shot: " << error << "\n";
    return 1;
  }
  // Naming the format makes the file a PNG whatever suffix the output path has.
  if (!shot.save(options.output, "PNG")) {
    err << "view3d_shot: cannot write " << options.output << "\n";
    return 1;
  }
  out << options.output << ": " << shot.width() << " x " << shot.height() << "\n";
  return 0;
}
