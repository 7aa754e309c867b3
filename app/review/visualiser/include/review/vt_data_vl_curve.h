// What the data visualiser plots: a curve key names a joint, a quantity and a component, as
// "Hips@DisplacementX". The keys keep one untranslated form for the whole run (the tree shows the
// quantities translated), so a language change never cuts a curve off from its values.
#pragma once

#include <QString>

#include <array>

class VTDataVlPlotItem;

namespace dataviz {

constexpr int kHistoryLength = 600;

enum class Quantity { kNone, kDisplacement, kAngle, kVelocity, kQuat, kAcceleration, kGyro };

// The untranslated item key of a quantity ("@Displacement"), empty for kNone.
QString itemKey(Quantity quantity);
// The displayed text of an item (the translation of its key, in the context "QObject", after "@").
QString itemText(Quantity quantity);

// A curve key taken apart; joint indices are -1 for a name outside the 59 output joints.
struct CurveKey {
  QString jointName;
  int bvhJoint = -1;          // position in the BVH hierarchy order
  int calculationJoint = -1;  // position in the calculation (bone-index) order
  Quantity quantity = Quantity::kNone;
  char component = 0;  // 'X', 'Y', 'Z' or 'S'
};
CurveKey parseCurveKey(const QString& key);

// One plotted key: its curve, and its values newest first. Guarded by the plot's registry lock.
struct CurveRecord {
  VTDataVlPlotItem* curve = nullptr;
  QString key;
  CurveKey parts;
  std::array<double, kHistoryLength> history{};
  int count = 0;

  // Moves the history one place back and writes the value in front.
  void append(double value);
};

}  // namespace dataviz
