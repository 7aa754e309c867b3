/*
 * Unpacks two bit masks of a calculated frame, in which bit n belongs to bone n, into a pair of 0
 * or 1 flags for each contact bone.
 */
#include "ck/output/contact_data.h"

#include "ck/base/standard_bone_table.h"

namespace ck {

void FillContactData(const CalculatedFrame& frame, ContactData& out) {
  out.frameIndex = frame.frameIndex;
  for (std::size_t i = 0; i < kContactBones.size(); ++i) {
    const int bone = kContactBones[i];
    out.contacts[i].bone = bone;
    out.contacts[i].edited = static_cast<std::int32_t>((frame.editedContacts >> bone) & 1u);
    out.contacts[i].contact = static_cast<std::int32_t>((frame.contactFlags >> bone) & 1u);
  }
}

}  // namespace ck
