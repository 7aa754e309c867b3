// One avatar block of a raw recording, read in whichever layout its writer used.
#pragma once

#include "CkLib/ck_files.h"
#include "ck/base/byte_io.h"
#include "ck/output/avatar_setup_record.h"
#include "raw_file_layout.h"

namespace ck {

// Fills r from the block at the reader's position: 0, or 104 when the bytes end inside the block,
// or 102 when a field is outside its limits.
int readAvatarBlock(ByteReader& c, const rawlayout::Layout& l, AvatarSetupRecord& r);

// The summary of a read block as the C interface hands it out.
RawAvatarInfo avatarInfoOf(const AvatarSetupRecord& r);

}  // namespace ck
