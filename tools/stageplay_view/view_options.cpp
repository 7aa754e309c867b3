/*
 * Turns the command line into a ViewOptions and builds the help text. Both start from the same
 * option table, so an option added there is parsed and described together. Values are range
 * checked as they are read, and the first bad one ends the parse with its message in error.
 */
#include "stageplay_view/view_options.h"

#include "view_tool_options/view_tool_options.h"

namespace stageplay_view {
namespace {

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
}

}  // namespace

QString viewHelp() {
  return view_tools::helpText(
      "Shows the 3D view playing a simulated suit's clip as the solver library solves it.\n\n"
      "Keys: G ground, S shadows, O origin marker, C centre of mass, 1 to 4 panes, T camera "
      "track (on the first actor), hold F to centre on it, Q or Escape to quit; right drag "
      "turns, left drag pans, the wheel zooms.\n\n"
      "Needs an X display with OpenGL; under Xvfb run it with xvfb-run -a or "
      "scripts/with-xvfb.sh.",
      defineOptions);
}

// On false, options may already be partly overwritten, since the clip and the numbers before the
// bad one are stored as they are read; a caller should drop it.
bool parseViewOptions(const QStringList& arguments, ViewOptions& options, QString& error) {
  using view_tools::readWholeNumber;
  QCommandLineParser parser;
  defineOptions(parser);
  if (!view_tools::parseArguments(parser, "stageplay_view", arguments, error)) return false;
  if (parser.isSet("clip")) options.feed.clip = parser.value("clip").toStdString();
  // The reader works on an int, so the seconds pass through a local that starts from the current
  // setting. They are written back only after all four reads succeed.
  int seconds = static_cast<int>(options.feed.clipSeconds);
  // The || chain stops at the first failure, so a later read can't replace the message in error.
  if (!readWholeNumber(parser, "seconds", 1, 600, seconds, error) ||
      !readWholeNumber(parser, "actors", 1, 4, options.feed.actors, error) ||
      !readWholeNumber(parser, "layout", 0, 3, options.layout, error) ||
      !view_tools::readSize(parser, "size", 64, 8192, options.size, error)) {
    return false;
  }
  options.feed.clipSeconds = seconds;
  options.feed.withDisplacement = parser.isSet("displacement") ? 1 : 0;
  options.shadow = parser.isSet("shadow");
  options.screenshot = parser.value("screenshot");
  // This needs options.screenshot filled in first. It tests the file name rather than whether the
  // option was given, so an empty name counts as no screenshot and --frames is refused with it.
  if (parser.isSet("frames") && options.screenshot.isEmpty()) {
    error = "--frames goes with --screenshot";
    return false;
  }
  return readWholeNumber(parser, "frames", 1, 100000, options.frames, error);
}

}  // namespace stageplay_view
