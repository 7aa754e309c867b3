// The angle constants of the library. Several are truncated on purpose: the solved directions,
// the BVH channels and the files written from them were produced with exactly these values, so a
// more precise constant would change outputs in their last digits. Keep each as it is.
#pragma once

namespace ck {

constexpr double kPi = 3.14159265358979323846;

// Degrees to radians cut after ten digits (pi/180 = 0.01745329251994...): the conversions
// between Euler orders use it.
constexpr double kRadiansPerDegree = 0.0174532925;
// The same cut factor one step of the last binary digit higher: the thumbs' mounting angles are
// turned with it.
constexpr double kRadiansPerDegreeMounting = 0.017453292500000002;
// The reciprocal of the cut factor to sixteen digits, not 180/pi (57.2957795130...): every
// channel angle in degrees comes out through it.
constexpr double kDegreesPerRadian = 57.29577957855229;
// Pi cut after eight decimals: the neck's bend angle is measured with it.
constexpr double kPiEightDecimals = 3.14159265;
// Degrees to radians in single precision, cut after five digits: the gyroscopes' default scale.
constexpr float kRadiansPerDegreeFiveDigits = 0.017453f;

}  // namespace ck
