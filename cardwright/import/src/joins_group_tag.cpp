/*
 * Makes the combination mode enum usable as a queued signal argument.
 */
#include "cardwright/joins_group_tag.h"

namespace cardwright {

void registerJoinsGroupTag() {
  qRegisterMetaType<tlcore::solver::EJoinsGroupTag>("tlcore::solver::EJoinsGroupTag");
}

}  // namespace cardwright
