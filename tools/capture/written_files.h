// What the capture's files hold once their exports have closed, and why the library's last
// export call failed, as the capture tells its user.
#pragma once

#include <QString>

namespace capture {

enum class FileKind { kRaw, kBvh, kText };

// Frames (raw recording, BVH file) or samples (raw text) the file holds: 0 when it holds none or
// cannot be read.
long long recordsIn(FileKind kind, const QString& path);

// The reason of the library's last failure: the system's words when it names a system error,
// else its own message.
QString libraryFailure();

// The ".txt" file of the motion lines that a BVH export writes until it closes.
QString bvhMotionLines(const QString& bvhPath);

}  // namespace capture
