/*
 * Turns a tool's command line into checked values, with one wording for refusals. A tool's options
 * go into a parser, parseArguments fills it from the arguments, and the readers then look up
 * single options in it. A reader writes its result only after its checks have passed, so the
 * caller's default survives a missing option and a refused one alike. A false return comes with a
 * message that refuseArguments can print.
 */
#include "view_tool_options/view_tool_options.h"

#include <QTextStream>
#include <cstring>

namespace view_tools {
namespace {

// The refusal of an option's value: what the option takes, and the value given.
bool refuse(const QCommandLineParser& parser, const QString& option, const QString& takes,
            QString& error) {
  error = QString("--%1 takes %2, not \"%3\"").arg(option, takes, parser.value(option));
  return false;
}

}  // namespace

// Works on the raw arguments, before any parser exists. It compares whole words, so a -h given as
// another option's value counts too.
bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

QString helpText(const QString& description, DefineOptions define) {
  QCommandLineParser parser;
  parser.setApplicationDescription(description);
  define(parser);
  parser.addHelpOption();
  return parser.helpText();
}

bool parseArguments(QCommandLineParser& parser, const QString& program,
                    const QStringList& arguments, QString& error) {
  // The help option is added here and in helpText, so a DefineOptions function must leave it out.
  parser.addHelpOption();
  // QCommandLineParser takes the first entry for the program name and skips it; without the name
  // in front, the first real argument would be lost.
  if (!parser.parse(QStringList{program} + arguments)) {
    error = parser.errorText();
    return false;
  }
  if (!parser.positionalArguments().isEmpty()) {
    error = QString("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
    return false;
  }
  return true;
}

bool readWholeNumber(const QCommandLineParser& parser, const QString& option, int low, int high,
                     int& value, QString& error) {
  if (!parser.isSet(option)) return true;
  bool ok = false;
  const int number = parser.value(option).toInt(&ok);
  if (!ok || number < low || number > high) {
    return refuse(parser, option, QString("a whole number from %1 to %2").arg(low).arg(high),
                  error);
  }
  value = number;
  return true;
}

bool readSize(const QCommandLineParser& parser, const QString& option, int minSide, int maxSide,
              QSize& value, QString& error) {
  if (!parser.isSet(option)) return true;
  // "800x600" gives two sides; "800" or "800x600x2" does not, which leaves both flags false and
  // ends in the refusal.
  const QStringList sides = parser.value(option).split('x');
  bool widthOk = false;
  bool heightOk = false;
  const int width = sides.size() == 2 ? sides[0].toInt(&widthOk) : 0;
  const int height = sides.size() == 2 ? sides[1].toInt(&heightOk) : 0;
  if (!widthOk || !heightOk || width < minSide || height < minSide || width > maxSide ||
      height > maxSide) {
    return refuse(parser, option, QString("WIDTHxHEIGHT, each %1 to %2").arg(minSide).arg(maxSide),
                  error);
  }
  value = QSize(width, height);
  return true;
}

bool readOnOff(const QCommandLineParser& parser, const QString& option, bool& value,
               QString& error) {
  if (!parser.isSet(option)) return true;
  const QString text = parser.value(option);
  // The comparison is case-sensitive: "On" is refused.
  if (text != "on" && text != "off") return refuse(parser, option, "on or off", error);
  value = text == "on";
  return true;
}

int refuseArguments(const QString& program, const QString& error) {
  QTextStream(stderr) << program << ": " << error << "\n(" << program
                      << " --help lists the options)\n";
  return 2;
}

}  // namespace view_tools
