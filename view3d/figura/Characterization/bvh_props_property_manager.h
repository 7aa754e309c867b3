// Where the reports of every prop of every actor come together.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "figura/props_property_modify_notify.h"
#include "handlora/props_geode_property_notify.h"

namespace Figura {

// The props property registry (one per process, released with the character manager). It gives
// every prop a link through which the prop reports, turns the reported position from centimetres
// into metres and passes each report on to every listener that accepts the prop, in registration
// order.
//
// Threads: the mutex guards the two lists while listeners are added or removed and links are
// created, which any thread may do. The reports arrive on the render window's thread and walk the
// listeners without the lock, so that a listener may add or remove listeners from within a
// report; listeners are added and removed on that thread while reports may arrive. A listener
// removed during a report hears nothing more, not even the rest of that report.
class BVHPropsProertyManager {
 public:
  // Forwards a prop's reports to the registry.
  class ProertyChangeLink : public Handlora::IPropsGeodePropertyNotify {
   public:
    explicit ProertyChangeLink(BVHPropsProertyManager* registry) : m_registry(registry) {}
    bool OnPropsVectorsChanged(std::string name, osg::Vec3f* position,
                               osg::Vec3f* contactPoint) override;
    bool OnPropsValuesChanged(std::string name, double first, double second) override;
    bool OnPropsFlagChanged(std::string name, std::uint8_t flag) override;

   private:
    BVHPropsProertyManager* m_registry;  // not owned; null forwards nothing
  };

  static BVHPropsProertyManager* instance();
  static void releaseIns();

  BVHPropsProertyManager(const BVHPropsProertyManager&) = delete;
  BVHPropsProertyManager& operator=(const BVHPropsProertyManager&) = delete;

  // Appends the listener unless it is registered already; true.
  bool addListener(IPropsPropertyModifyNotify* listener);
  // False when the listener was not registered.
  bool removeListener(IPropsPropertyModifyNotify* listener);
  // A new link bound to the registry, owned by it (alive until the registry goes).
  ProertyChangeLink* createLink();

  // The fan-out; each returns true.
  virtual bool OnPropsVectorsChanged(std::string name, osg::Vec3f* position,
                                     osg::Vec3f* contactPoint);
  virtual bool OnPropsValuesChanged(std::string name, double first, double second);
  virtual bool OnPropsFlagChanged(std::string name, std::uint8_t flag);

 protected:
  BVHPropsProertyManager();
  virtual ~BVHPropsProertyManager();

 private:
  template <typename Report>
  void fanOut(const std::string& name, Report report);
  bool isListening(IPropsPropertyModifyNotify* listener);

  std::list<IPropsPropertyModifyNotify*> m_listeners;  // registration order, not owned
  std::list<std::unique_ptr<ProertyChangeLink>> m_links;
  std::mutex m_lock;  // guards both lists while they change
};

}  // namespace Figura
