// stageplay_view: the 3D view playing a simulated suit's clip as the solver library solves it.
#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "stageplay_view/clip_feed.h"
#include "stageplay_view/player_factory.h"
#include "stageplay_view/screenshot.h"
#include "stageplay_view/view_options.h"
#include "stageplay_view/view_window.h"
#include "stageplayrender/stageplay_manager.h"
#include "view_tool_options/view_tool_options.h"

int main(int argc, char** argv) {
  using namespace stageplay_view;
  // Help is answered before QApplication exists, since that needs a display and QCoreApplication
  // doesn't.
  if (view_tools::asksForHelp(argc, argv)) {
    QCoreApplication core(argc, argv);
    QTextStream(stdout) << viewHelp();
    return 0;
  }
  QApplication application(argc, argv);
  // QApplication has already taken out the options Qt handles itself; the program's name is still
  // first and is dropped next.
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  QTextStream err(stderr);
  ViewOptions options;
  QString error;
  if (!parseViewOptions(arguments, options, error)) {
    return view_tools::refuseArguments("stageplay_view", error);
  }

  ViewWindow window(options.size, QString::number(ViewPlayerFactory::actorId(0)));
  window.show();
  // The avatar model, the label font and the log folder lie in "Data" beside the program.
  Stageplay::StageplayManager& view = *Stageplay::StageplayManager::Ins();
  if (!view.InitalStageplayManager(window.sceneHost(),
                                   QApplication::applicationDirPath().toStdString())) {
    err << "stageplay_view: the 3D view could not be made (is there an X display with OpenGL?)\n";
    Stageplay::StageplayManager::ReleaseIns();
    return 1;
  }
  window.applyStart(options.layout, options.shadow);

  // The view gets the same rotation order and displacement setting that the feed gives the solver
  // library. If they differed, frame values would be read in the wrong layout.
  Commora::FrameFormatAttribute format;
  format.rotationOrder = options.feed.rotationOrder;
  format.withDisplacement = static_cast<std::uint8_t>(options.feed.withDisplacement);
  ViewPlayerFactory factory(format, 150.0);
  // Declared after the factory so that it is destroyed first: its thread calls the factory through
  // a reference.
  ClipFeed feed(options.feed, factory, stderr);
  feed.start();
  // Without a screenshot path the window runs until it is closed; with one, runScreenshot supplies
  // the exit status.
  const int status =
      options.screenshot.isEmpty()
          ? QApplication::exec()
          : runScreenshot(factory, feed, options.size, options.frames, options.screenshot);
  // The feed must end before the manager is released, because its thread reaches the manager
  // through the factory.
  feed.stop();
  Stageplay::StageplayManager::ReleaseIns();
  return status;
}
