// The view host's listener for changes of the actors' props.
#pragma once

#include <osg/Vec3f>

#include <cstdint>
#include <string>

#include "figura/figura_export.h"

// Implemented by the view host and registered through the character manager. A listener hears
// only about the props it accepts. Reports arrive on the render window's thread while a prop's
// dragger is worked; results are ignored.
class FIGURA_EXPORT IPropsPropertyModifyNotify {
 public:
  IPropsPropertyModifyNotify() = default;
  IPropsPropertyModifyNotify(const IPropsPropertyModifyNotify&) = delete;
  IPropsPropertyModifyNotify& operator=(const IPropsPropertyModifyNotify&) = delete;

  // The prop's position in metres (within 1e-6 of zero reads as zero) and its contact point as
  // the prop gave it.
  virtual bool OnPropsVectorsChanged(osg::Vec3f* position, osg::Vec3f* contactPoint) = 0;
  virtual bool OnPropsValuesChanged(double first, double second) = 0;
  virtual bool OnPropsFlagChanged(std::uint8_t flag) = 0;
  // True when the listener wants the reports about the prop of that name.
  virtual bool AcceptsProps(const std::string& name) = 0;

 protected:
  virtual ~IPropsPropertyModifyNotify();
};
