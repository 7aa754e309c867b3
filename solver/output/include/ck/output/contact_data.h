// The contact record of a solved frame for the contact-data callback and CkGetContactData.
#pragma once

#include "CkLib/ck_outputs.h"
#include "ck/solving/calculated_frame.h"

namespace ck {

static_assert(sizeof(ContactData) == 64, "ContactData is 16 int32");
static_assert(sizeof(PropData) == 112, "PropData is 112 bytes");

// Frame index, then for the bones 0, 3, 6, 10, 14: bone, edited bit, contact bit.
void FillContactData(const CalculatedFrame& frame, ContactData& out);

}  // namespace ck
