// One solved body (actor): its sensor binding and the chain that turns its packets into outputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/sensor_binding_table.h"
#include "core/state_tester.h"
#include "output/sensor_scale_table.h"

namespace ck {

class MultiAvatarManager;

class Avatar {
 public:
  static constexpr int kMaxNameLength = 31;

  Avatar(MultiAvatarManager& manager, int index);
  ~Avatar();
  Avatar(const Avatar&) = delete;
  Avatar& operator=(const Avatar&) = delete;

  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }

  const char* Name() const { return name_; }
  // Error 503 for a name of 32 characters or more; returns 0 when renamed.
  int SetName(const char* name);

  SensorBindingTable& Binding() { return binding_; }
  const SensorBindingTable& Binding() const { return binding_; }
  SensorScaleTable& ScaleTable() { return scaleTable_; }
  const SensorScaleTable& ScaleTable() const { return scaleTable_; }
  StateTester& ReceivingStatus() { return stateTester_; }

  int CombinationMode() const { return combinationMode_.load(); }
  void SetSensorCombinationMode(int mode);

  // One CRC-checked 37-byte sensor packet routed to this avatar.
  void OnDevicePacket(const std::uint8_t* packet);

 private:
  MultiAvatarManager& manager_;
  int index_;
  char name_[260] = {};
  std::atomic<int> combinationMode_{2};
  std::mutex frameMutex_;
  SensorBindingTable binding_;
  SensorScaleTable scaleTable_;
  StateTester stateTester_;
};

}  // namespace ck
