// kinode-export's work: the command line read, the recording opened and exported, the exit code.
// Runs on the thread of the QCoreApplication it is given, whose event loop it runs while the
// export replays (the exporters finish on that thread).
#pragma once

#include <QStringList>
#include <QTextStream>

namespace exporttool {

enum ExitCode {
  kWritten = 0,
  kBadUsage = 2,
  kNotOpened = 3,
  kNotWritten = 4,
  kNotAvailable = 5,
};

// The usage text of --help and of bad usage.
QString usage();

// Runs the command line (without the program name); output to out, messages to err.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace exporttool
