// Loads CkLib and prints its version and what it can do today.
#include <cstdio>

#include "CkLib.h"

int main() {
  CkLibInit();
  const uint64_t version = CkGetLibVersion();
  // The major number sits in the lowest 16 bits, so fields print from low to high:
  // 0x0004000300020001 gives 1.2.3.4. The casts match %u.
  std::printf("CkLib %u.%u.%u.%u\n", static_cast<unsigned>(version & 0xFFFF),
              static_cast<unsigned>((version >> 16) & 0xFFFF),
              static_cast<unsigned>((version >> 32) & 0xFFFF),
              static_cast<unsigned>((version >> 48) & 0xFFFF));
  const int avatar = CkCreateAvatar();
  char name[64] = {};
  CkGetAvatarName(avatar, name, sizeof name);
  std::printf("Created avatar %d \"%s\"; sensor combination mode %d; %d avatar(s).\n", avatar, name,
              CkGetSensorCombinationMode(avatar), CkGetAvatarCount());
  // The skeleton has 167 bones, so 0 and 166 are the first and last valid indices; 166 is also the
  // last prop slot.
  std::printf("Bone 0 is \"%s\", bone 166 is \"%s\".\n", CkGetBoneName(avatar, 0),
              CkGetBoneName(avatar, 166));
  CkLibRelease();
  return 0;
}
