// The reader of an actor's BVH hierarchy text.
#pragma once

#include <string>

#include "readora/readora_export.h"

namespace osg {
class Node;
}
namespace osgDB {
class Options;
}
namespace Animora {
class Animation;
}

namespace Readora {

class READORA_EXPORT ReaderWriterBVH {
 public:
  // Reads the HIERARCHY part of a BVH text (up to "MOTION", or its end) into a motion skeleton
  // and the animation that poses it from the actor's frames.
  //
  // node becomes an osg::Group named name whose first child is an Animora::Skeleton; under it
  // every joint is an Animora::Bone, in hierarchy order, and every end site a bone of its own
  // named after its joint with "End" appended. With prefixBoneNames the bones are named name, "#"
  // and the joint's name (as "0#Hips"), else the joint's name alone. Each bone's offset is turned
  // from the BVH's Y up to the scene's Z up, (x, y, z) to (x, -z, y); the bone's matrix and its
  // skeleton-space matrix both hold that offset from its parent until the first update, and its
  // update callback is an Animora::UpdateBone. animation becomes the skeleton's Animora::Animation
  // with its id set to name.
  //
  // Returns false, with node and animation null and nothing built, for a text that is not such a
  // hierarchy: no "HIERARCHY", unbalanced braces, a bad number, name or channel, a text cut
  // short, or joints nested more than 256 deep. Nothing is read past the text's end.
  // The caller owns the new objects (keep them in osg::ref_ptr). options are accepted for the
  // scene graph's reader interface and not read.
  static bool readBVHNode(const std::string& text, const osgDB::Options* options, osg::Node*& node,
                          Animora::Animation*& animation, const std::string& name,
                          bool prefixBoneNames);

  // Readies the reader for a new session of characters. The reader keeps nothing from one text
  // to the next, so there is nothing to forget; the call is here for the view host's reset.
  static void resetReadora();
};

}  // namespace Readora
