// The command line of the 3D view's tools: Qt's parser with the checks they share, every refusal
// a message that names the option and the value given.
#pragma once

#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <QStringList>

namespace view_tools {

// Adds a tool's options to a parser (the help option comes with the helpers below).
using DefineOptions = void (*)(QCommandLineParser&);

// True when the arguments ask for the help (-h or --help); it is printed before any display is
// opened, so it needs none.
bool asksForHelp(int argc, char** argv);

// The text of --help: the description, then the options.
QString helpText(const QString& description, DefineOptions define);

// Parses the arguments after the program name against the parser's options and the help option;
// false with a message for an unknown option, a missing value or an argument that is not an
// option.
bool parseArguments(QCommandLineParser& parser, const QString& program,
                    const QStringList& arguments, QString& error);

// Each reader leaves the value alone when the option is not given, and returns false with a
// message when its value is not what the option takes.
// A whole number from low to high.
bool readWholeNumber(const QCommandLineParser& parser, const QString& option, int low, int high,
                     int& value, QString& error);
// WIDTHxHEIGHT, each side from minSide to maxSide.
bool readSize(const QCommandLineParser& parser, const QString& option, int minSide, int maxSide,
              QSize& value, QString& error);
// "on" or "off".
bool readOnOff(const QCommandLineParser& parser, const QString& option, bool& value,
               QString& error);

// Prints the refusal to stderr the way every tool does and returns the exit status (2).
int refuseArguments(const QString& program, const QString& error);

}  // namespace view_tools
