#include "capture_options.h"

#include "tlcore/solver/records.h"
#include "tlcore/solver/standard_bone_name.h"

namespace capture {

const char* const kUsage =
    "usage: kinode-capture --port PATH [--port PATH]... [--seconds N] [--out DIR] [--bone NAME] "
    "[--timeout S]";

namespace {

int boneIndexOf(const QString& name) {
  for (int bone = 0; bone < tlcore::solver::kStandardBoneCount; ++bone) {
    if (QString::fromStdString(tlcore::solver::StandardBoneName(bone)) == name) return bone;
  }
  return -1;
}

bool positiveNumber(const QString& text, int& value) {
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number <= 0) return false;
  value = number;
  return true;
}

}  // namespace

bool parseOptions(const QStringList& arguments, CaptureOptions& options, QString& error) {
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& flag = arguments[i];
    if (i + 1 >= arguments.size()) {
      error = QStringLiteral("%1 needs a value").arg(flag);
      return false;
    }
    const QString value = arguments[++i];
    if (flag == "--port") {
      options.ports << value;
    } else if (flag == "--seconds") {
      if (!positiveNumber(value, options.seconds)) {
        error = QStringLiteral("--seconds wants a positive whole number, not \"%1\"").arg(value);
        return false;
      }
    } else if (flag == "--timeout") {
      if (!positiveNumber(value, options.timeout)) {
        error = QStringLiteral("--timeout wants a positive whole number, not \"%1\"").arg(value);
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
  options.boneIndex = boneIndexOf(options.bone);
  if (options.boneIndex < 0) {
    error = QStringLiteral("\"%1\" is no standard bone name").arg(options.bone);
    return false;
  }
  return true;
}

}  // namespace capture
