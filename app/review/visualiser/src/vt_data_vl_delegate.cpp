/*
 * Picks single numbers out of incoming motion frames and hands them to the plot's curves. Both
 * entry points validate the frame, drop it if it belongs to an avatar other than the followed one,
 * and then pass appendEach a callback that maps a curve key to a position in the frame. The
 * callback returns false for a curve that this kind of frame cannot supply. The followed avatar
 * and the rotation order are read once per frame, so all curves of a frame are decoded under the
 * same settings.
 */
#include "review/vt_data_vl_delegate.h"

#include <cstddef>

#include "review/vt_data_vl_canvas_widget.h"
#include "tlbase/joint_tables.h"
#include "tlcore/solver/data_frame_reader.h"

namespace ts = tlcore::solver;
using dataviz::CurveKey;
using dataviz::Quantity;

namespace {

constexpr std::size_t kJoints = tlbase::kBvhJointCount;
constexpr std::size_t kCalculationFloatsPerJoint = 16;
// Two foot-contact values follow the joint at this position of a calculation frame.
constexpr std::size_t kCalculationContactsAfter = 20;
// The smallest value count accepted for a calculation frame: 16 values per joint plus the two
// contact values.
constexpr std::size_t kCalculationFloats = kJoints * kCalculationFloatsPerJoint + 2;

// The position of an axis letter among the three rotation values of each rotation order.
int anglePosition(int order, char axis) {
  // The row is the rotation order and the place of the letter is the offset: in order 1, "YXZ",
  // axis 'X' gives 1 and 'Z' gives 2.
  static constexpr const char* kOrders[] = {"XZY", "YXZ", "XYZ", "YZX", "ZXY", "ZYX"};
  if (order < 0 || order > 5) return -1;
  for (int p = 0; p < 3; ++p) {
    if (kOrders[order][p] == axis) return p;
  }
  return -1;
}

int vectorPosition(char axis) {
  switch (axis) {
    case 'X':
      return 0;
    case 'Y':
      return 1;
    case 'Z':
      return 2;
    default:
      return -1;
  }
}

}  // namespace

VTDataVlDelegate::VTDataVlDelegate(VTDataVlCanvasWidget* plot) : QObject(plot), plot_(plot) {}

void VTDataVlDelegate::plotBvhFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) {
  if (plot_ == nullptr) return;
  const auto info = ts::readBvhDataFrame(frame, byteSize);
  if (!info || info->valueCount < 1) return;
  const int followed = avatar_.load();
  // A negative followed index switches the filter off, so frames of any avatar pass.
  if (followed >= 0 && info->avatar != followed) return;
  // A reference block of six values, when present, precedes the joints and shifts every joint
  // offset.
  const std::size_t first = info->withReference ? 6 : 0;
  // With displacement each joint holds six values. Without it the first joint has three positions
  // and three rotations, and each later joint has three rotations.
  const std::size_t needed =
      first + (info->withDisplacement ? kJoints * 6 : 3 + 3 + (kJoints - 1) * 3);
  // This check keeps the offsets computed below inside the frame, so it must change together with
  // them.
  if (info->valueCount < needed) return;
  const bool displacement = info->withDisplacement;
  const int order = rotationOrder_.load();
  plot_->appendEach([&](const CurveKey& key, double* value) {
    if (key.bvhJoint < 0) return false;
    const std::size_t j = static_cast<std::size_t>(key.bvhJoint);
    std::size_t at = 0;
    if (key.quantity == Quantity::kDisplacement) {
      const int p = vectorPosition(key.component);
      if (!displacement || p < 0) return false;
      at = first + 6 * j + static_cast<std::size_t>(p);
    } else if (key.quantity == Quantity::kAngle) {
      const int p = anglePosition(order, key.component);
      if (p < 0) return false;
      // Rotations follow the three displacement values. For joint 2 that is 6 * 2 + 3 = 15 with
      // displacement and 6 + 3 * (2 - 1) = 9 without.
      const std::size_t rotation = displacement ? 6 * j + 3 : (j == 0 ? 3 : 6 + 3 * (j - 1));
      at = first + rotation + static_cast<std::size_t>(p);
    } else {
      return false;
    }
    *value = static_cast<double>(info->Value(at));
    return true;
  });
}

void VTDataVlDelegate::plotCalculationFrame(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize) {
  if (plot_ == nullptr) return;
  const auto info = ts::readCalculationDataFrame(frame, byteSize);
  if (!info || info->valueCount == 0 || info->valueCount < kCalculationFloats) return;
  const int followed = avatar_.load();
  if (followed >= 0 && info->avatar != followed) return;
  plot_->appendEach([&](const CurveKey& key, double* value) {
    if (key.calculationJoint < 0) return false;
    const std::size_t j = static_cast<std::size_t>(key.calculationJoint);
    // The contact values sit behind joint 20, so joint 20 starts at 320 but joint 21 at 21 * 16 +
    // 2 = 338.
    std::size_t at = j * kCalculationFloatsPerJoint + (j > kCalculationContactsAfter ? 2 : 0);
    const int p = vectorPosition(key.component);
    switch (key.quantity) {
      case Quantity::kDisplacement:
        if (p < 0) return false;
        at += static_cast<std::size_t>(p);
        break;
      case Quantity::kVelocity:
        if (p < 0) return false;
        at += 3 + static_cast<std::size_t>(p);
        break;
      case Quantity::kQuat: {
        // The scalar part comes first, so 'S' maps to 0 and 'X', 'Y', 'Z' to 1, 2, 3. Within a
        // joint the quaternion fills offsets 6 to 9, between velocity at 3 and acceleration at 10.
        const int q = key.component == 'S' ? 0 : (p < 0 ? -1 : p + 1);
        if (q < 0) return false;
        at += 6 + static_cast<std::size_t>(q);
        break;
      }
      case Quantity::kAcceleration:
        if (p < 0) return false;
        at += 10 + static_cast<std::size_t>(p);
        break;
      case Quantity::kGyro:
        if (p < 0) return false;
        at += 13 + static_cast<std::size_t>(p);
        break;
      default:
        return false;
    }
    *value = static_cast<double>(info->Value(at));
    return true;
  });
}
