/*
 * Maps each standard bone name to a function that translates it on demand.
 */
#include "review/bone_display_name.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

#include <functional>

#include "tlcore/solver/standard_bone_name.h"

namespace {

constexpr int kStandardBoneCount = 167;

using DisplayNames = QMap<QString, std::function<QString()>>;

DisplayNames makeDisplayNames() {
  DisplayNames names;
  for (int bone = 0; bone < kStandardBoneCount; ++bone) {
    const QByteArray name = QByteArray::fromStdString(tlcore::solver::StandardBoneName(bone));
    // The lambda keeps its own copy of the bytes, so the pointer given to tr stays valid after the
    // loop.
    names.insert(QString::fromLatin1(name), [name] { return QObject::tr(name.constData()); });
  }
  return names;
}

}  // namespace

QString boneDisplayName(const QString& boneName) {
  static const DisplayNames names = makeDisplayNames();
  const auto found = names.constFind(boneName);
  // The second pair of parentheses calls the stored function.
  return found == names.cend() ? boneName : found.value()();
}
