// An actor's joint tree, read from the BVH header text that the library gave the 3D player.
#include <utility>
#include <vector>

#include "bvh_text/bvh_text_parser.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {
namespace {

// Appends to the joint, so it must be a fresh one; the children are left to the caller. Channel
// codes outside the position and rotation range are dropped, and endSite stays empty when the text
// has none.
void FillJoint(const BvhTextJoint& parsed, ActorSolver::BvhJoint& joint) {
  for (BvhChannelType code : parsed.channels) {
    if (code >= kBvhXposition && code <= kBvhZrotation) joint.channelCodes.push_back(code);
  }
  for (double value : parsed.offset) joint.offset.push_back(static_cast<float>(value));
  if (parsed.hasEndSite) {
    for (double value : parsed.endSiteOffset) joint.endSite.push_back(static_cast<float>(value));
  }
  joint.name = parsed.name;
}

}  // namespace

void ActorSolver::GetBvhHeaderText(Actor* actor, std::string* out) {
  out->clear();
  internal::StageplayFactor* factor = core_->GetStageplayFactor();
  if (factor != nullptr) factor->GetHeaderText(actor, *out);
}

// Null when the parser finds no root joint, as with an actor whose header text has not arrived.
std::unique_ptr<ActorSolver::BvhHierarchy> ActorSolver::GetBvhHierarchy(Actor* actor) {
  std::string text;
  GetBvhHeaderText(actor, &text);
  BvhTextParser parser;
  parser.parse(text.data(), text.size());
  const BvhTextJoint* parsedRoot = parser.rootJoint();
  if (parsedRoot == nullptr) return nullptr;

  auto hierarchy = std::make_unique<BvhHierarchy>();
  hierarchy->name = actor->GetName();
  hierarchy->actorId = actor->GetId();
  hierarchy->root = std::make_unique<BvhJoint>();
  // Depth first, without recursion: the text decides how deep the tree goes.
  std::vector<std::pair<const BvhTextJoint*, BvhJoint*>> open{{parsedRoot, hierarchy->root.get()}};
  while (!open.empty()) {
    // Copied, not referenced, because the pop destroys the stack entry.
    const auto [parsed, joint] = open.back();
    open.pop_back();
    FillJoint(*parsed, *joint);
    // Each child is its own heap object, so the pointers put on the stack stay valid while the
    // vectors grow.
    for (std::size_t i = 0; i < parsed->children.size(); ++i) {
      joint->children.push_back(std::make_unique<BvhJoint>());
    }
    // Pushed last to first, so that the first child is popped first: for children A and B, A's
    // whole subtree is filled before B.
    for (std::size_t i = parsed->children.size(); i-- > 0;) {
      open.emplace_back(parsed->children[i], joint->children[i].get());
    }
  }
  return hierarchy;
}

}  // namespace solver
}  // namespace tlcore
