#include "ck/session/avatar.h"

#include <cstdio>
#include <cstring>

#include "ck/base/last_error.h"

namespace ck {

std::array<char, 260> Avatar::DefaultName(int index) {
  std::array<char, 260> name{};
  std::snprintf(name.data(), name.size(), "Avatar%02d", index);
  return name;
}

Avatar::Avatar(MultiAvatarManager& manager, int index)
    : index_(index),
      name_(DefaultName(index)),
      input_(*this, manager),
      settings_(*this, manager),
      calibration_(*this, manager),
      solving_(*this, manager),
      storedFrames_(*this, manager),
      props_(*this, manager),
      outputs_(*this, manager) {
  // The solver's frames go to the outputs, which exist only now.
  solving_.Machine().SetDelegate(&outputs_);
  outputs_.SetBvhFormat(1, kDefaultRotationOrder);
}

Avatar::~Avatar() { input_.ReleaseParser(); }

void Avatar::SetIndex(int index) {
  index_ = index;
  outputs_.SetAvatarIndex(index);
}

int Avatar::SetName(const char* name) {
  if (std::strlen(name) > static_cast<std::size_t>(kMaxNameLength)) {
    return kErrAvatarNameTooLong;
  }
  std::snprintf(name_.data(), name_.size(), "%s", name);
  return 0;
}

}  // namespace ck
