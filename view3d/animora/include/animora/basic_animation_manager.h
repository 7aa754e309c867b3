// The player of the actors' skeletal animations.
#pragma once

#include <osg/NodeCallback>
#include <osg/ref_ptr>

#include <vector>

#include "animora/animation.h"
#include "animora/animora_export.h"

namespace Animora {

// An update callback that keeps the registered animations and, in every update traversal,
// updates those that play before it continues the traversal. Hung on a node above the
// characters (the view host puts it on the scene), it poses each skeleton before the traversal
// reaches the skeleton's bones, whose callbacks then apply the poses in the same frame.
//
// The manager holds a reference to each registered animation until it is unregistered.
// Threads: the render window's thread only (task commands and the update traversal run there).
class ANIMORA_EXPORT BasicAnimationManager : public osg::NodeCallback {
 public:
  BasicAnimationManager();
  BasicAnimationManager(const BasicAnimationManager& other,
                        const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
  META_Object(Animora, BasicAnimationManager);

  // Adds the animation, playing when play is set, else stopped; an animation already registered
  // keeps its place and only starts playing when play is set. False for null.
  bool registerAnimation(Animation* animation, bool play = false);
  // Takes the animation out; false when it was not registered.
  bool unregisterAnimation(Animation* animation);

  // Start and stop one registered animation; false for null or an animation not registered.
  bool playAnimation(Animation* animation);
  bool stopAnimation(Animation* animation);
  void playAll();
  void stopAll();

  bool isRegistered(const Animation* animation) const;
  bool isPlaying(const Animation* animation) const;
  std::size_t getAnimationCount() const { return m_animations.size(); }

  // On an update visitor: updates every playing animation, in registration order. Always
  // continues the traversal.
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

 protected:
  ~BasicAnimationManager() override;

 private:
  struct Entry {
    osg::ref_ptr<Animation> animation;
    bool playing = false;
  };

  Entry* find(const Animation* animation);
  const Entry* find(const Animation* animation) const;

  std::vector<Entry> m_animations;
};

}  // namespace Animora
