// The command line of stageplay_view.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "stageplay_view/clip_feed.h"

namespace stageplay_view {

struct ViewOptions {
  FeedOptions feed;
  QSize size{800, 600};  // of the 3D view
  int layout = 0;        // 0 to 3: one to four panes
  bool shadow = false;
  int frames = 100;    // with a screenshot: frames drawn once the first solved frame has arrived
  QString screenshot;  // the PNG to write after those frames; empty: run until the window closes
};

// Reads the arguments after the program name. False with a message on a bad one.
bool parseViewOptions(const QStringList& arguments, ViewOptions& options, QString& error);

// The text of --help: the options and the keys.
QString viewHelp();

}  // namespace stageplay_view
