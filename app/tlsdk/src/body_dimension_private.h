// The private parts of a body-size set and of the manager that holds the sets; a held set reaches
// its manager's listeners through them.
#pragma once

#include <QString>

#include <list>

#include "listener_list.h"
#include "tlsdk/body_dimension.h"
#include "tlsdk/body_dimension_manager.h"

namespace tlsdk {
namespace internal {

class BodyDimensionManagerPrivate;

class BodyDimensionPrivate : public TLDPtr {
 public:
  explicit BodyDimensionPrivate(BodyDimension* q) : q(q), values(BodyDimension::defaultValues()) {}
  // A copy belongs to its maker: no manager holds it.
  BodyDimensionPrivate(BodyDimension* q, const BodyDimensionPrivate& other)
      : q(q), values(other.values), title(other.title), filePath(other.filePath) {}

  BodyDimension* q;
  BodyDimension::Values values;
  QString title = "Male170";
  // Absolute; set only by the manager's loading.
  QString filePath;
  // The manager that holds the set, null while it holds none.
  BodyDimensionManagerPrivate* manager = nullptr;
};

class BodyDimensionManagerPrivate : public TLDPtr {
 public:
  BodyDimensionManagerPrivate(BodyDimensionManager* q, const QString& folder);
  ~BodyDimensionManagerPrivate() override;

  void fanOut(void (BodyDimensionManager::IDelegate::*notify)(BodyDimension*), BodyDimension* set) {
    listeners.fanOut([notify, set](BodyDimensionManager::IDelegate* l) { (l->*notify)(set); });
  }

  BodyDimensionManager* q;
  ListenerList<BodyDimensionManager::IDelegate> listeners;
  std::list<BodyDimension*> sets;  // owned
  QString folder;
};

}  // namespace internal
}  // namespace tlsdk
