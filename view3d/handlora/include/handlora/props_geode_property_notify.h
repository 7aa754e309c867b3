// What a prop tells about its changes.
#pragma once

#include <osg/Vec3f>

#include <cstdint>
#include <string>

#include "handlora/handlora_export.h"

namespace Handlora {

// The receiver of a prop's reports, given to the prop when it is made; the prop keeps it without
// owning it. Each report carries the prop's name. This interface's own versions do nothing and
// return true.
class HANDLORA_EXPORT IPropsGeodePropertyNotify {
 public:
  IPropsGeodePropertyNotify() = default;
  IPropsGeodePropertyNotify(const IPropsGeodePropertyNotify&) = delete;
  IPropsGeodePropertyNotify& operator=(const IPropsGeodePropertyNotify&) = delete;

  // The prop's position (centimetres, relative to the joint its bone hangs from, in the scene's
  // axes) and its contact point (centimetres, relative to the prop), while a dragger moves them.
  virtual bool OnPropsVectorsChanged(std::string name, osg::Vec3f* position,
                                     osg::Vec3f* contactPoint);
  // Two values of the prop.
  virtual bool OnPropsValuesChanged(std::string name, double first, double second);
  // A flag of the prop.
  virtual bool OnPropsFlagChanged(std::string name, std::uint8_t flag);
  virtual ~IPropsGeodePropertyNotify();
};

}  // namespace Handlora
