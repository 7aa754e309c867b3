/*
 * Holds one process-wide set of display switches, camera values and actor data. The getters here
 * copy their field out through readLocked, and the setters, except setBVHContactColor, store
 * theirs through writeLocked, so a caller works on copies and holds no lock afterwards. Each call
 * locks by itself: two getters in a row may see values from different writes. The contact-colour
 * map bypasses the mutex and depends on staying on one thread.
 */
#include "statura/viewra_state_manager.h"

#include <utility>

#include "commora/singleton_slot.h"

namespace ViewraState {

namespace {

Commora::SingletonSlot<ViewraStateManager> g_instance;

// Reads or writes one guarded value.
template <typename T>
T readLocked(std::mutex& lock, const T& value) {
  // The caller's copy is built before the guard is destroyed, so even the id string is copied
  // whole under the lock.
  std::lock_guard<std::mutex> guard(lock);
  return value;
}

// T is deduced from both the field and the new value, so a setter must pass exactly the field's
// type.
template <typename T>
bool writeLocked(std::mutex& lock, T& value, T newValue) {
  std::lock_guard<std::mutex> guard(lock);
  // The argument was copied before the lock was taken; only the move happens under it.
  value = std::move(newValue);
  // Says the value was stored, not that it changed: setting the same value again also gives true.
  return true;
}

}  // namespace

ViewraStateManager* ViewraStateManager::instance() {
  // Written inside a member function, the lambda may call the private constructor, which the slot
  // could not do itself.
  return g_instance.get([] { return new ViewraStateManager; });
}

void ViewraStateManager::releaseIns() {
  // The private destructor is reached the same way. Pointers taken from instance() earlier dangle
  // after this, so callers should fetch the instance anew.
  g_instance.release([](ViewraStateManager* manager) { delete manager; });
}

ViewraStateManager::ViewraStateManager() = default;
ViewraStateManager::~ViewraStateManager() = default;

bool ViewraStateManager::getGroundVisible() const { return readLocked(m_lock, m_groundVisible); }
bool ViewraStateManager::getShadowVisible() const { return readLocked(m_lock, m_shadowVisible); }
bool ViewraStateManager::getOriginMarkerVisible() const {
  return readLocked(m_lock, m_originMarkerVisible);
}
bool ViewraStateManager::getCenterOfMassShow() const {
  return readLocked(m_lock, m_centerOfMassShow);
}
bool ViewraStateManager::getCameraTraceState() const {
  return readLocked(m_lock, m_cameraTraceState);
}
bool ViewraStateManager::getCameraFollowActorRotate() const {
  return readLocked(m_lock, m_cameraFollowActorRotate);
}
std::string ViewraStateManager::getCameraTraceIdStr() const {
  return readLocked(m_lock, m_cameraTraceIdStr);
}
osg::Matrixd ViewraStateManager::getCameraTraceMatrix() const {
  return readLocked(m_lock, m_cameraTraceMatrix);
}
osg::Vec3d ViewraStateManager::getCurActorPosition() const {
  return readLocked(m_lock, m_curActorPosition);
}
// Gives CharacterizationReady until a state is first set, because the field starts with that
// value.
FiguraCommonDef::ECharacterizaionState ViewraStateManager::getCharacterizationState() const {
  return readLocked(m_lock, m_characterizationState);
}
std::uint64_t ViewraStateManager::getRequireActorCount() const {
  return readLocked(m_lock, m_requireActorCount);
}

bool ViewraStateManager::setGroundVisible(bool visible) {
  return writeLocked(m_lock, m_groundVisible, visible);
}
bool ViewraStateManager::setShadowVisible(bool visible) {
  return writeLocked(m_lock, m_shadowVisible, visible);
}
bool ViewraStateManager::setOriginMarkerVisible(bool visible) {
  return writeLocked(m_lock, m_originMarkerVisible, visible);
}
bool ViewraStateManager::setCenterOfMassShow(bool show) {
  return writeLocked(m_lock, m_centerOfMassShow, show);
}
bool ViewraStateManager::setCameraTraceState(bool tracing) {
  return writeLocked(m_lock, m_cameraTraceState, tracing);
}
bool ViewraStateManager::setCameraFollowActorRotate(bool follow) {
  return writeLocked(m_lock, m_cameraFollowActorRotate, follow);
}
bool ViewraStateManager::setCameraTraceIdStr(std::string actorId) {
  return writeLocked(m_lock, m_cameraTraceIdStr, std::move(actorId));
}
bool ViewraStateManager::setCameraTraceMatrix(osg::Matrixd matrix) {
  return writeLocked(m_lock, m_cameraTraceMatrix, matrix);
}
bool ViewraStateManager::setCurActorPosition(osg::Vec3d position) {
  return writeLocked(m_lock, m_curActorPosition, position);
}
bool ViewraStateManager::setCharacterizationState(FiguraCommonDef::ECharacterizaionState state) {
  return writeLocked(m_lock, m_characterizationState, state);
}
bool ViewraStateManager::setRequireActorCount(std::uint64_t count) {
  return writeLocked(m_lock, m_requireActorCount, count);
}

bool ViewraStateManager::setBVHContactColor(const std::string& jointName,
                                            const Commora::BVH_STICKCONTACT_COLOR& color) {
  // Adds the joint or overwrites its colour. Holders of the reference from getBVHContactColor see
  // the change at once, which is why no other thread may be reading.
  m_contactColors[jointName] = color;
  return true;
}

}  // namespace ViewraState
