// The one way tests reach an avatar's parts to change them (sampling by hand, a parser fed
// directly, a body marked calibrated) or run single steps of its output sequence: the library
// itself hands out no part to change and keeps the steps private.
#pragma once

#include "ck/session/avatar.h"

namespace testsupport {

struct AvatarProbe {
  static ck::StateTester& ReceivingStatus(ck::Avatar& a) { return a.Input().stateTester_; }
  static ck::RawDataParse& Parser(ck::Avatar& a) { return *a.Input().parser_; }
  static ck::BodyModel& Body(ck::Avatar& a) { return *a.Calibration().bodyModel_; }
  static ck::BVHDataConvert& Converter(ck::Avatar& a) { return a.Outputs().converter_; }

  // Single steps of the output sequence.
  static void EmitContactData(ck::Avatar& a, ck::CalculatedFrame* frame) {
    a.Outputs().EmitContactData(frame);
  }
  static void EmitCentreOfMassText(ck::Avatar& a, const float centre[3]) {
    a.Outputs().EmitCentreOfMassText(centre);
  }
  static void EmitCalculationFrame(ck::Avatar& a, ck::CalculatedFrame* frame) {
    a.Outputs().EmitCalculationFrame(frame);
  }
  static void UpdatePlayer(ck::Avatar& a, ck::CalculatedFrame* frame) {
    a.Outputs().UpdatePlayer(frame);
  }
  static void SetLastFrame(ck::Avatar& a, const ck::CalculatedFrame* frame) {
    a.Outputs().lastFrame_ = frame;
  }
};

}  // namespace testsupport
