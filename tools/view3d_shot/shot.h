// Draws the render window with chosen switches and hands back the picture.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace view3d_shot {

struct ShotOptions {
  QSize size{800, 600};  // of the 3D view; the host widget around it is 2 pixels larger
  int layout = 0;        // 0 to 3: one to four panes
  bool ground = true;
  bool shadow = false;
  bool marker = true;
  int frames = 3;  // drawn after the switches have been applied
  QString output;  // the PNG to write
};

// Reads the command line (arguments after the program name). False with a message on a bad one.
bool parseShotOptions(const QStringList& arguments, ShotOptions& options, QString& error);

// The options' text for --help.
QString shotHelp();

// Opens the render window in a host widget, applies the layout and switches through the library's
// commands, draws the frames and returns the last one (a null image, with the reason in error,
// when the window could not be made). Needs a QApplication on a display with OpenGL.
QImage takeShot(const ShotOptions& options, QString& error);

}  // namespace view3d_shot
