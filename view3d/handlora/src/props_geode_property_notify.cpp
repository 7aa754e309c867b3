/*
 * Gives each report a default body, so a receiver overrides just those it wants and the others
 * still count as accepted.
 */
#include "handlora/props_geode_property_notify.h"

namespace Handlora {

bool IPropsGeodePropertyNotify::OnPropsVectorsChanged(std::string, osg::Vec3f*, osg::Vec3f*) {
  return true;
}
bool IPropsGeodePropertyNotify::OnPropsValuesChanged(std::string, double, double) { return true; }
bool IPropsGeodePropertyNotify::OnPropsFlagChanged(std::string, std::uint8_t) { return true; }
IPropsGeodePropertyNotify::~IPropsGeodePropertyNotify() = default;

}  // namespace Handlora
