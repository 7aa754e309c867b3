#include "stageplay_view/view_options.h"

#include <QCommandLineParser>

namespace stageplay_view {
namespace {

bool wholeNumber(const QCommandLineParser& parser, const QString& option, int low, int high,
                 int& value, QString& error) {
  if (!parser.isSet(option)) return true;
  bool ok = false;
  const int number = parser.value(option).toInt(&ok);
  if (!ok || number < low || number > high) {
    error = QString("--%1 takes a whole number from %2 to %3, not \"%4\"")
                .arg(option)
                .arg(low)
                .arg(high)
                .arg(parser.value(option));
    return false;
  }
  value = number;
  return true;
}

void defineOptions(QCommandLineParser& parser) {
  parser.addOptions({
      {"clip",
       "The clip the suit performs: a name in the simulator's folder or a path to a BVH "
       "file (default 01_01.bvh).",
       "clip"},
      {"seconds", "Seconds of the clip after the calibration postures, 1 to 600 (default 20).",
       "n"},
      {"actors", "Actors performing the clip side by side, 1 to 4 (default 1).", "n"},
      {"displacement", "BVH frames with every joint's position (default: the root's only)."},
      {"size", "Size of the 3D view, WIDTHxHEIGHT (default 800x600).", "size"},
      {"layout", "Panes at the start: 0 one, 1 two, 2 three, 3 four (default 0).", "n"},
      {"shadow", "Soft shadows from the start."},
      {"frames",
       "With --screenshot: frames to draw once the first solved frame has arrived, 1 to "
       "100000 (default 100).",
       "n"},
      {"screenshot", "Writes the last frame to this PNG and ends.", "file"},
  });
  parser.addHelpOption();
}

}  // namespace

QString viewHelp() {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Shows the 3D view playing a simulated suit's clip as the solver library solves it.\n\n"
      "Keys: G ground, S shadows, O origin marker, C centre of mass, 1 to 4 panes, T camera "
      "track (on the first actor), hold F to centre on it, Q or Escape to quit; right drag "
      "turns, left drag pans, the wheel zooms.\n\n"
      "Needs an X display with OpenGL; under Xvfb run it with xvfb-run -a or "
      "scripts/with-xvfb.sh.");
  defineOptions(parser);
  return parser.helpText();
}

bool parseViewOptions(const QStringList& arguments, ViewOptions& options, QString& error) {
  QCommandLineParser parser;
  defineOptions(parser);
  if (!parser.parse(QStringList{"stageplay_view"} + arguments)) {
    error = parser.errorText();
    return false;
  }
  if (!parser.positionalArguments().isEmpty()) {
    error = QString("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
    return false;
  }
  if (parser.isSet("clip")) options.feed.clip = parser.value("clip").toStdString();
  int seconds = static_cast<int>(options.feed.clipSeconds);
  if (!wholeNumber(parser, "seconds", 1, 600, seconds, error) ||
      !wholeNumber(parser, "actors", 1, 4, options.feed.actors, error) ||
      !wholeNumber(parser, "layout", 0, 3, options.layout, error)) {
    return false;
  }
  options.feed.clipSeconds = seconds;
  options.feed.withDisplacement = parser.isSet("displacement") ? 1 : 0;
  options.shadow = parser.isSet("shadow");
  if (parser.isSet("size")) {
    const QStringList parts = parser.value("size").split('x');
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts.size() == 2 ? parts[0].toInt(&widthOk) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&heightOk) : 0;
    if (!widthOk || !heightOk || width < 64 || height < 64 || width > 8192 || height > 8192) {
      error = QString("--size takes WIDTHxHEIGHT, each 64 to 8192, not \"%1\"")
                  .arg(parser.value("size"));
      return false;
    }
    options.size = QSize(width, height);
  }
  options.screenshot = parser.value("screenshot");
  if (parser.isSet("frames") && options.screenshot.isEmpty()) {
    error = "--frames goes with --screenshot";
    return false;
  }
  return wholeNumber(parser, "frames", 1, 100000, options.frames, error);
}

}  // namespace stageplay_view
