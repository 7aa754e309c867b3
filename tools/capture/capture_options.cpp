/*
 * Turns the arguments after the program name into a CaptureOptions, or into one line of text
 * naming what is wrong. Flags are read in pairs, a flag and its value; what depends on the whole
 * line, the presence of a port and the index of the bone, is checked after the last pair. On
 * failure the options may already hold the pairs read before the bad one, so they are usable only
 * when the result is true.
 */
#include "capture_options.h"

#include "tlcore/solver/records.h"
#include "tlcore/solver/standard_bone_name.h"

namespace capture {

const char* const kUsage =
    "usage: kinode-capture --port PATH [--port PATH]... [--seconds N] [--out DIR] [--bone NAME] "
    "[--timeout S]";

const char* const kHelp =
    "usage: kinode-capture --port PATH [--port PATH]... [--seconds N] [--out DIR] [--bone NAME] "
    "[--timeout S]\n"
    "\n"
    "Connects the first legacy receiver or Drivara hub that answers on the ports given, records\n"
    "its stream and writes the library's raw recording, a BVH file per actor and a raw text file\n"
    "of one bone's sensor.\n"
    "\n"
    "  --port PATH   a serial port to probe; at least one\n"
    "  --seconds N   seconds to record, 1 to 2147483 (default 10)\n"
    "  --out DIR     the folder of the files (default the working folder)\n"
    "  --bone NAME   the standard bone whose sensor the raw text file follows (default RightHand)\n"
    "  --timeout S   seconds for a device to answer and start streaming, 1 to 2147483 (default "
    "10)\n"
    "  --help        this text\n"
    "\n"
    "exit codes:\n"
    "  0  done\n"
    "  2  bad usage\n"
    "  3  no device answered or started streaming within --timeout seconds\n"
    "  4  the stream stopped for 2 s or the device was lost (the files are closed and listed)\n"
    "  5  could not write: a file could not be made or written (each is named with the reason)\n";

namespace {

int boneIndexOf(const QString& name) {
  for (int bone = 0; bone < tlcore::solver::kStandardBoneCount; ++bone) {
    if (QString::fromStdString(tlcore::solver::StandardBoneName(bone)) == name) return bone;
  }
  return -1;
}

// Leaves value as it was on failure. Parsing 64 bits lets 3000000000 be read and then refused by
// the range check, while "10s" and an empty text already fail the parse.
bool secondsIn(const QString& text, int& value) {
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok || number < 1 || number > kMaxSeconds) return false;
  value = static_cast<int>(number);
  return true;
}

QString secondsError(const QString& flag, const QString& value) {
  return QStringLiteral("%1 wants a whole number from 1 to %2, not \"%3\"")
      .arg(flag)
      .arg(kMaxSeconds)
      .arg(value);
}

}  // namespace

bool parseOptions(const QStringList& arguments, CaptureOptions& options, QString& error) {
  // Help wins wherever it stands, even beside a bad flag or in the place of a value. Nothing else
  // is read then, so boneIndex stays -1.
  if (arguments.contains("--help")) {
    options.help = true;
    return true;
  }
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& flag = arguments[i];
    // Checked before the flag's name, so an unknown flag at the end of the line is reported as
    // needing a value.
    if (i + 1 >= arguments.size()) {
      error = QStringLiteral("%1 needs a value").arg(flag);
      return false;
    }
    const QString value = arguments[++i];
    // Ports add up; the other flags keep the last value given.
    if (flag == "--port") {
      options.ports << value;
    } else if (flag == "--seconds" || flag == "--timeout") {
      if (!secondsIn(value, flag == "--seconds" ? options.seconds : options.timeout)) {
        error = secondsError(flag, value);
        return false;
      }
    } else if (flag == "--out") {
      options.out = value;
    } else if (flag == "--bone") {
      options.bone = value;
    } else {
      error = QStringLiteral("unknown flag \"%1\"").arg(flag);
      return false;
    }
  }
  if (options.ports.isEmpty()) {
    error = QStringLiteral("at least one --port is needed");
    return false;
  }
  // Looked up after the loop so that the default bone gets its index too.
  options.boneIndex = boneIndexOf(options.bone);
  if (options.boneIndex < 0) {
    error = QStringLiteral("\"%1\" is no standard bone name").arg(options.bone);
    return false;
  }
  return true;
}

}  // namespace capture
