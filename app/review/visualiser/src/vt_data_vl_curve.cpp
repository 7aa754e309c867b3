/*
 * Splits a curve's text key into the parts that the frame code matches on, and keeps a curve's
 * recent samples. A key is a joint name, an item name starting with '@' and one component letter.
 * The item names also serve as translation sources, so changing one affects key parsing and the
 * displayed text alike.
 */
#include "review/vt_data_vl_curve.h"

#include <QObject>

#include <cstring>

#include "tlbase/joint_tables.h"

namespace dataviz {

QString itemKey(Quantity quantity) {
  switch (quantity) {
    case Quantity::kDisplacement:
      return QStringLiteral("@Displacement");
    case Quantity::kAngle:
      return QStringLiteral("@Angle");
    case Quantity::kVelocity:
      return QStringLiteral("@Velocity");
    case Quantity::kQuat:
      return QStringLiteral("@Quat");
    case Quantity::kAcceleration:
      return QStringLiteral("@Acceleration");
    case Quantity::kGyro:
      return QStringLiteral("@Gyro");
    case Quantity::kNone:
      break;
  }
  return QString();
}

QString itemText(Quantity quantity) {
  const QString translated = QObject::tr(itemKey(quantity).toLatin1().constData());
  const int at = translated.indexOf('@');
  // Where no translation exists, tr hands back the key itself, and the cut turns "@Angle" into
  // "Angle".
  return at < 0 ? translated : translated.mid(at + 1);
}

CurveKey parseCurveKey(const QString& key) {
  CurveKey parts;
  const int at = key.indexOf('@');
  parts.jointName = at < 0 ? key : key.left(at);
  if (at < 0 || key.size() < at + 2) return parts;
  // For "Hips@AngleX", at is 4 and the size 11, so mid(4, 6) yields "@Angle" and the last
  // character 'X' is the component.
  const QString item = key.mid(at, key.size() - at - 1);
  parts.component = key.back().toLatin1();
  for (Quantity q : {Quantity::kDisplacement, Quantity::kAngle, Quantity::kVelocity,
                     Quantity::kQuat, Quantity::kAcceleration, Quantity::kGyro}) {
    if (item == itemKey(q)) parts.quantity = q;
  }
  const QByteArray name = parts.jointName.toLatin1();
  // Each table gives its own index, because the two frame kinds number joints in different orders;
  // an unknown name leaves both indices at their defaults.
  for (int j = 0; j < tlbase::kBvhJointCount; ++j) {
    if (name == tlbase::kBvhJointNamesHierarchyOrder[j]) parts.bvhJoint = j;
    if (name == tlbase::kBvhJointNamesStandardOrder[j]) parts.calculationJoint = j;
  }
  return parts;
}

void CurveRecord::append(double value) {
  // The ranges overlap, so memcpy would not do. The oldest value falls off the end and index 0
  // becomes free for the newest.
  std::memmove(history.data() + 1, history.data(), sizeof(double) * (kHistoryLength - 1));
  history[0] = value;
  if (count < kHistoryLength) ++count;
}

}  // namespace dataviz
