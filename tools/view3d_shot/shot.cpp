/*
 * Parses the switches of a screenshot run, then draws the render window off its timer and returns
 * one frame as an image. The help text and the parser are built from the same option table, and
 * the parsed ShotOptions drive the drawing. Each switch is queued as a command and given a frame
 * to run in, further frames follow, and the last one is grabbed. The view singletons are made and
 * released within a single shot, so the image has to be fetched before they go.
 */
#include "view3d_shot/shot.h"

#include <osg/ref_ptr>

#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>
#include <vector>

#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "render_window.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"
#include "view_tool_options/view_tool_options.h"
#include "viewra/viewra_qt_ins.h"
#include "window_shown.h"

namespace view3d_shot {

namespace {

// The defaults quoted here are only help text: the parser is given no default values, so a changed
// default in ShotOptions must be repeated here by hand.
void defineOptions(QCommandLineParser& parser) {
  parser.addOptions({
      {{"o", "output"}, "The PNG to write.", "file"},
      {"size", "Size of the 3D view, WIDTHxHEIGHT (default 800x600).", "size"},
      {"layout", "Panes: 0 one, 1 two, 2 three, 3 four (default 0).", "n"},
      {"ground", "The checkerboard ground, on or off (default on).", "on|off"},
      {"shadow", "Soft shadows, on or off (default off).", "on|off"},
      {"marker", "The red cross at the origin, on or off (default on).", "on|off"},
      {"frames", "Frames to draw once the switches are applied, 1 to 1000 (default 3).", "n"},
  });
}

// The host widget's own layout lets the render window follow it; the picture is the GL widget.
constexpr int kHostMargin = 2;

}  // namespace

QString shotHelp() {
  return view_tools::helpText(
      "Draws the 3D view's render window and writes a PNG of it. Needs an X display with OpenGL: "
      "under Xvfb, run it through scripts/with-xvfb.sh or xvfb-run -a.",
      defineOptions);
}

// Stops at the first bad value, so on false the options may be partly filled and only the error is
// meaningful.
bool parseShotOptions(const QStringList& arguments, ShotOptions& options, QString& error) {
  QCommandLineParser parser;
  defineOptions(parser);
  if (!view_tools::parseArguments(parser, "view3d_shot", arguments, error)) return false;
  options.output = parser.value("output");
  if (options.output.isEmpty()) {
    error = "--output names the PNG to write";
    return false;
  }
  return view_tools::readSize(parser, "size", 16, 8192, options.size, error) &&
         view_tools::readWholeNumber(parser, "layout", 0, 3, options.layout, error) &&
         view_tools::readWholeNumber(parser, "frames", 1, 1000, options.frames, error) &&
         view_tools::readOnOff(parser, "ground", options.ground, error) &&
         view_tools::readOnOff(parser, "shadow", options.shadow, error) &&
         view_tools::readOnOff(parser, "marker", options.marker, error);
}

// Needs a live QApplication and runs on its thread. A null image means failure, with the reason in
// error.
QImage takeShot(const ShotOptions& options, QString& error) {
  QWidget host;
  // For an 800x600 picture the host is 802x602.
  host.resize(options.size.width() + kHostMargin, options.size.height() + kHostMargin);
  host.show();
  Viewra::ViewraQTIns& views = *Viewra::ViewraQTIns::instance();
  Viewra::QTWidgetRenderSingleThread* window = nullptr;
  if (views.initalRenderIns(&host)) {
    window = static_cast<Viewra::QTWidgetRenderSingleThread*>(
        Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread());
  }
  if (window == nullptr || window->glWidget() == nullptr) {
    error = "the render window could not be made (is there an OpenGL display?)";
    Viewra::ViewraQTIns::releaseIns();
    return QImage();
  }
  // The frames are drawn here, one after the other, not by the window's timer. Before the first,
  // Qt lays the window out and the X server shows it (within a generous time).
  window->frameTimer().stop();
  Viewra::waitUntilShown(*window->glWidget(), options.size, 10000);

  // One command per switch, as the view host sends them; each runs before its own frame.
  std::vector<osg::ref_ptr<Taskora::TaskCommand>> commands;
  // The vector keeps a reference to each command until the function returns, and its size later
  // sets how many frames are drawn to run them.
  const auto queue = [&commands, &views](auto attach) {
    osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
    attach(command.get());
    views.pushPreFrameUpdateCmd(command.get());
    commands.push_back(command);
  };
  queue([&](Taskora::TaskCommand* c) {
    // The cast checks nothing; parseShotOptions has limited the number to 0 to 3.
    views.ChangeViewLayout(static_cast<Commora::ViewLayout>(options.layout), c);
  });
  queue([&](Taskora::TaskCommand* c) { views.ChangeGroundVisible(options.ground, c); });
  queue([&](Taskora::TaskCommand* c) { views.ChangeShadowVisible(options.shadow, c); });
  queue([&](Taskora::TaskCommand* c) { views.ChangeOriginMarkerVisible(options.marker, c); });
  for (std::size_t i = 0; i < commands.size(); ++i) window->drawFrame();
  // Starts at 1 because the grabbed frame below counts as one of options.frames: with 3, the four
  // switch frames are followed by two here and one there, seven in all.
  for (int i = 1; i < options.frames; ++i) window->drawFrame();
  // The request has to come before the draw that fulfils it, and the image is collected after.
  window->glWidget()->requestFrameGrab();
  window->drawFrame();
  QImage shot = window->glWidget()->takeFrameGrab();

  // From here on neither window nor views may be used.
  Viewra::ViewraQTIns::releaseIns();
  Framewell::SceneCfgShare::releaseIns();
  ViewraState::ViewraStateManager::releaseIns();
  if (shot.isNull()) error = "no frame was drawn";
  return shot;
}

}  // namespace view3d_shot
