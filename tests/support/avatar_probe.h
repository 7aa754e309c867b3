// The one way tests reach an avatar's parts to change them (sampling by hand, a parser fed
// directly, a body marked calibrated): the library itself hands out no part to change.
#pragma once

#include "ck/session/avatar.h"

namespace testsupport {

struct AvatarProbe {
  static ck::StateTester& ReceivingStatus(ck::Avatar& a) { return a.stateTester_; }
  static ck::RawDataParse& Parser(ck::Avatar& a) { return *a.parser_; }
  static ck::BodyModel& Body(ck::Avatar& a) { return *a.bodyModel_; }
  static ck::BVHDataConvert& Converter(ck::Avatar& a) { return a.converter_; }
};

}  // namespace testsupport
