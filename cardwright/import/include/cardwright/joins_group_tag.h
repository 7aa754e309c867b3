// The sensor combination modes by name, as the wizard and the import pass them between threads.
#pragma once

#include <QMetaType>

namespace tlcore {
namespace solver {

enum EJoinsGroupTag {
  kSingleArmLeft = 0,
  kUpperBody = 1,
  kFullBody = 2,
  kLowerBody = 3,
  kSingleArmRight = 4,
  kUnknownMode = 5,
};

}  // namespace solver
}  // namespace tlcore

Q_DECLARE_METATYPE(tlcore::solver::EJoinsGroupTag)

namespace cardwright {
// Registers the type under "tlcore::solver::EJoinsGroupTag" for queued signals; once is enough.
void registerJoinsGroupTag();
}  // namespace cardwright
