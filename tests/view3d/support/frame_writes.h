// Writing an actor's frame into the shared frame buffers, as the view host does.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "commora/records.h"
#include "framewell/actor_frame_manager.h"

namespace view3dtest {

inline void writeFrame(unsigned actor, const std::vector<float>& values) {
  Commora::BVH_FRAME frame;
  frame.count = values.size();
  frame.data = values.data();
  const Commora::FrameFormatAttribute attribute;
  ASSERT_TRUE(Framewell::ActorFrameManager::Ins()->FlushFrameData(actor, frame, &attribute));
}

}  // namespace view3dtest
