// The slot of a process-wide object that is created on first use and released explicitly.
#pragma once

#include <atomic>
#include <mutex>

namespace Commora {

// Holds the one instance of T. A slot is a static of the one shared library that owns T, so that
// every library of the process reaches the same instance. Getting and releasing are safe against
// each other from any thread; using an instance while another thread releases it is not.
template <typename T>
class SingletonSlot {
 public:
  constexpr SingletonSlot() = default;
  SingletonSlot(const SingletonSlot&) = delete;
  SingletonSlot& operator=(const SingletonSlot&) = delete;

  // The instance, made by make() when there is none.
  template <typename Make>
  T* get(Make make) {
    T* instance = m_instance.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    std::lock_guard<std::mutex> guard(m_lock);
    instance = m_instance.load(std::memory_order_relaxed);
    if (instance == nullptr) {
      instance = make();
      m_instance.store(instance, std::memory_order_release);
    }
    return instance;
  }

  // Empties the slot and hands the instance, when there was one, to destroy().
  template <typename Destroy>
  void release(Destroy destroy) {
    std::lock_guard<std::mutex> guard(m_lock);
    T* instance = m_instance.exchange(nullptr, std::memory_order_acq_rel);
    if (instance != nullptr) destroy(instance);
  }

 private:
  std::atomic<T*> m_instance{nullptr};
  std::mutex m_lock;  // serialises making and destroying the instance
};

}  // namespace Commora
