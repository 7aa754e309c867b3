/*
 * Passes changes of props on to the listeners that accept them. Changes are reported through a
 * link from createLink or to the registry directly; the registry converts positions from
 * centimetres to metres, and fanOut calls the listeners in turn on the reporting thread. m_lock
 * guards the listener and link lists. It is released before a listener is called, since it is a
 * std::mutex and a listener that calls back into the registry would otherwise deadlock.
 */
#include "bvh_props_property_manager.h"

#include <osg/Vec3f>

#include <algorithm>
#include <cmath>
#include <vector>

#include "commora/singleton_slot.h"

IPropsPropertyModifyNotify::~IPropsPropertyModifyNotify() = default;

namespace Figura {
namespace {

Commora::SingletonSlot<BVHPropsProertyManager> g_registry;

// Centimetres to metres; what is within 1e-6 of zero becomes exactly zero.
float toMetres(float centimetres) {
  // For example, 250 becomes 2.5, while 0.00005 gives 5e-7 and so becomes 0. Negative zero becomes
  // plain zero too.
  const float metres = centimetres / 100.0f;
  return std::fabs(metres) <= 1e-6f ? 0.0f : metres;
}

}  // namespace

bool BVHPropsProertyManager::ProertyChangeLink::OnPropsVectorsChanged(std::string name,
                                                                      osg::Vec3f* position,
                                                                      osg::Vec3f* contactPoint) {
  // Without a registry the report has no effect but still returns true.
  return m_registry == nullptr || m_registry->OnPropsVectorsChanged(name, position, contactPoint);
}

bool BVHPropsProertyManager::ProertyChangeLink::OnPropsValuesChanged(std::string name, double first,
                                                                     double second) {
  return m_registry == nullptr || m_registry->OnPropsValuesChanged(name, first, second);
}

bool BVHPropsProertyManager::ProertyChangeLink::OnPropsFlagChanged(std::string name,
                                                                   std::uint8_t flag) {
  return m_registry == nullptr || m_registry->OnPropsFlagChanged(name, flag);
}

BVHPropsProertyManager* BVHPropsProertyManager::instance() {
  return g_registry.get([] { return new BVHPropsProertyManager; });
}

void BVHPropsProertyManager::releaseIns() {
  g_registry.release([](BVHPropsProertyManager* registry) { delete registry; });
}

BVHPropsProertyManager::BVHPropsProertyManager() = default;

// Links are owned here, so pointers handed out by createLink end with the registry. Listeners are
// not owned and are merely forgotten.
BVHPropsProertyManager::~BVHPropsProertyManager() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_listeners.clear();
  m_links.clear();
}

bool BVHPropsProertyManager::addListener(IPropsPropertyModifyNotify* listener) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A listener added twice is kept once, so it hears each report once and one removeListener is
  // enough. The result is true in both cases.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
    m_listeners.push_back(listener);
  }
  return true;
}

bool BVHPropsProertyManager::removeListener(IPropsPropertyModifyNotify* listener) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (found == m_listeners.end()) return false;
  m_listeners.erase(found);
  return true;
}

BVHPropsProertyManager::ProertyChangeLink* BVHPropsProertyManager::createLink() {
  std::lock_guard<std::mutex> guard(m_lock);
  // The list holds pointers to the links, so a link keeps its address when the list grows.
  m_links.push_back(std::make_unique<ProertyChangeLink>(this));
  return m_links.back().get();
}

bool BVHPropsProertyManager::isListening(IPropsPropertyModifyNotify* listener) {
  std::lock_guard<std::mutex> guard(m_lock);
  return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

// Calls report(listener) for each listener that accepts the prop. The walk goes over a copy of
// the list and holds no lock while a listener runs, so a listener may add or remove listeners
// (itself included); one removed meanwhile is skipped, one added hears the next report.
template <typename Report>
void BVHPropsProertyManager::fanOut(const std::string& name, Report report) {
  std::vector<IPropsPropertyModifyNotify*> listeners;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    listeners.assign(m_listeners.begin(), m_listeners.end());
  }
  for (IPropsPropertyModifyNotify* listener : listeners) {
    // The list is asked before the listener is touched: one removed by an earlier call in this
    // walk may already be deleted.
    if (isListening(listener) && listener->AcceptsProps(name)) report(listener);
  }
}

bool BVHPropsProertyManager::OnPropsVectorsChanged(std::string name, osg::Vec3f* position,
                                                   osg::Vec3f* contactPoint) {
  // A null position or contact point is reported as (0, 0, 0). The contact point is passed on in
  // the units it came in. The listeners receive the same two copies, so what one writes into them
  // the next one reads, while the caller's vectors stay unchanged.
  osg::Vec3f metres;
  if (position != nullptr) {
    metres.set(toMetres(position->x()), toMetres(position->y()), toMetres(position->z()));
  }
  osg::Vec3f contact = contactPoint != nullptr ? *contactPoint : osg::Vec3f();
  fanOut(name, [&](IPropsPropertyModifyNotify* listener) {
    listener->OnPropsVectorsChanged(&metres, &contact);
  });
  return true;
}

bool BVHPropsProertyManager::OnPropsValuesChanged(std::string name, double first, double second) {
  fanOut(name, [&](IPropsPropertyModifyNotify* listener) {
    listener->OnPropsValuesChanged(first, second);
  });
  return true;
}

bool BVHPropsProertyManager::OnPropsFlagChanged(std::string name, std::uint8_t flag) {
  fanOut(name, [&](IPropsPropertyModifyNotify* listener) { listener->OnPropsFlagChanged(flag); });
  return true;
}

}  // namespace Figura
