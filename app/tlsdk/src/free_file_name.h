// Names for files the framework writes beside others without replacing any.
#pragma once

#include <QString>

namespace tlsdk {
namespace internal {

// The path of fileName in folder when nothing exists there; otherwise fileName followed by 2, then
// 3 and so on, the first that does not exist ("Male170.xml", "Male170.xml2", ...).
QString firstFreePath(const QString& folder, const QString& fileName);

}  // namespace internal
}  // namespace tlsdk
