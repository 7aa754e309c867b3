// The command line of kinode-capture.
#pragma once

#include <QString>
#include <QStringList>

namespace capture {

// The longest --seconds and --timeout: their milliseconds must fit the timers' int.
constexpr int kMaxSeconds = 2147483;

struct CaptureOptions {
  QStringList ports;  // serial ports to probe, in the order given
  int seconds = 10;   // how long to stream
  QString out;        // where the files go; the working folder when empty
  QString bone = "RightHand";
  int boneIndex = -1;  // the standard bone of `bone`
  int timeout = 10;    // seconds for a device to answer and start streaming
  bool help = false;   // --help: the text of kHelp, nothing else
};

extern const char* const kUsage;
// What --help prints: the usage, the options and the exit codes.
extern const char* const kHelp;

// Reads the arguments after the program name. False with `error` set on bad usage.
bool parseOptions(const QStringList& arguments, CaptureOptions& options, QString& error);

}  // namespace capture
