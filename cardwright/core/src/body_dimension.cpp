/*
 * Holds the default body lengths in centimetres and hands them out as metres, in the order the
 * solver takes.
 */
#include "cardwright/body_dimension.h"

BodyDimension::BodyDimension(QObject* parent)
    : QObject(parent), values_{55.84, 25.0, 26.0, 15.94, 7.69, 18.5,
                               41.87, 9.47, 17.5, 32.0,  26.5, 41.87} {}

std::array<float, BodyDimension::kLengthCount> BodyDimension::solverMetres() const {
  static constexpr Length kSolverOrder[kLengthCount] = {
      kHead, kNeck,     kBody,     kShoulderWidth, kUpperArm,   kForeArm,
      kPalm, kHipWidth, kUpperLeg, kLowerLeg,      kHeelHeight, kFootLength};
  std::array<float, kLengthCount> metres{};
  // The division is done in double and only its result is narrowed: 55.84 gives 0.5584.
  for (int i = 0; i < kLengthCount; ++i)
    metres[i] = static_cast<float>(values_[kSolverOrder[i]] / 100.0);
  return metres;
}
