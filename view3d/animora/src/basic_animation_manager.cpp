/*
 * Keeps a list of animations with a playing flag each and updates the playing ones at the start of
 * an update traversal. Registration, play and stop only change the list or its flags; the poses
 * change when the traversal calls the manager. Lookups go by the animation's address, and null is
 * turned away before it can match an entry.
 */
#include "animora/basic_animation_manager.h"

#include <osg/NodeVisitor>

#include <algorithm>

namespace Animora {

BasicAnimationManager::BasicAnimationManager() = default;
// The copied entries refer to the same Animation objects, but each manager has its own playing
// flags. If both run in one traversal, a shared animation that plays in both is updated twice.
BasicAnimationManager::BasicAnimationManager(const BasicAnimationManager& other,
                                             const osg::CopyOp& copyop)
    : osg::Object(other, copyop),
      osg::Callback(other, copyop),
      osg::NodeCallback(other, copyop),
      m_animations(other.m_animations) {}
BasicAnimationManager::~BasicAnimationManager() = default;

BasicAnimationManager::Entry* BasicAnimationManager::find(const Animation* animation) {
  for (Entry& entry : m_animations) {
    if (entry.animation == animation) return &entry;
  }
  return nullptr;
}

const BasicAnimationManager::Entry* BasicAnimationManager::find(const Animation* animation) const {
  // The cast only reuses the search above, which modifies nothing.
  return const_cast<BasicAnimationManager*>(this)->find(animation);
}

bool BasicAnimationManager::registerAnimation(Animation* animation, bool play) {
  if (animation == nullptr) return false;
  if (Entry* entry = find(animation)) {
    // Registering again with play false does not stop an animation that is playing; stopAnimation
    // does that.
    entry->playing = entry->playing || play;
    return true;
  }
  m_animations.push_back(Entry{animation, play});
  return true;
}

bool BasicAnimationManager::unregisterAnimation(Animation* animation) {
  const auto found =
      std::find_if(m_animations.begin(), m_animations.end(),
                   [animation](const Entry& entry) { return entry.animation == animation; });
  if (animation == nullptr || found == m_animations.end()) return false;
  // Erasing closes the gap, so the others keep their order of update. It may also release the last
  // reference to the animation.
  m_animations.erase(found);
  return true;
}

bool BasicAnimationManager::playAnimation(Animation* animation) {
  Entry* entry = animation != nullptr ? find(animation) : nullptr;
  if (entry == nullptr) return false;
  entry->playing = true;
  return true;
}

bool BasicAnimationManager::stopAnimation(Animation* animation) {
  Entry* entry = animation != nullptr ? find(animation) : nullptr;
  if (entry == nullptr) return false;
  entry->playing = false;
  return true;
}

void BasicAnimationManager::playAll() {
  for (Entry& entry : m_animations) entry.playing = true;
}

void BasicAnimationManager::stopAll() {
  for (Entry& entry : m_animations) entry.playing = false;
}

bool BasicAnimationManager::isRegistered(const Animation* animation) const {
  return animation != nullptr && find(animation) != nullptr;
}

bool BasicAnimationManager::isPlaying(const Animation* animation) const {
  const Entry* entry = animation != nullptr ? find(animation) : nullptr;
  return entry != nullptr && entry->playing;
}

void BasicAnimationManager::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  if (visitor != nullptr && visitor->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
    // The loop walks the list itself, so nothing called from update() may register or unregister
    // an animation here.
    for (Entry& entry : m_animations) {
      if (entry.playing) entry.animation->update();
    }
  }
  // Runs after the updates, so the bones below find this frame's poses. It is outside the
  // condition because a node callback that does not traverse would cut the children off from other
  // visitors as well.
  traverse(node, visitor);
}

}  // namespace Animora
