// The command helper of a legacy suit (family 0): a receiver that lists its sensors and streams
// the motion frames of up to three actors, each a block of 17 sensor ids.
//
//   helper->Connect();           // later (1, c) on the GUI thread
//   helper->StartCalculation();  // later (45, 0) once the streaming sensors are known
//   helper->GetSensorIds();      // then the streaming sensors; the data rate from the largest
//
// Threads: every operation on the equipment's thread. The reads copy, under the private part's
// lock, what tasks wrote on the I/O thread.
#pragma once

#include <cstdint>
#include <vector>

#include "tlcore/comm/equipment/base_helper.h"

namespace tlcore {
namespace comm {

namespace internal {
class IODevice;
}

class LegacyHelper : public BaseHelper {
 public:
  int GetFamily() override { return 0; }
  virtual bool Connect() = 0;
  virtual bool StartCalculation() = 0;
  // Also sent while the helper stops, when posted before.
  virtual bool Sleep() = 0;
  virtual bool PowerOff() = 0;
  // The streaming sensors once StartCalculation ran; empty before.
  virtual std::vector<std::uint8_t> GetSensorIds() = 0;
  // 96, 48 or 30 frames a second for one, two or three actors; 0 otherwise.
  virtual std::uint32_t GetDataFrequency() = 0;
  // Waits for the I/O thread and deletes the helper. Not on the I/O thread.
  virtual void Release() = 0;
  // The transport, made and destroyed on the I/O thread.
  virtual internal::IODevice* CreateIODevice() = 0;
  virtual void DestroyIODevice(internal::IODevice* device) = 0;
};

namespace internal {

class LegacyHelperImplPrivate;

class LegacyHelperImpl : public LegacyHelper, public HelperImplCore {
 public:
  LegacyHelperImpl();
  ~LegacyHelperImpl() override;

  // Creates the private part reporting to `equipment` and starts the I/O thread; once.
  bool Initialize(EquipmentImpl* equipment);

  bool Connect() override;
  bool StartCalculation() override;
  bool Sleep() override;
  bool PowerOff() override;
  std::vector<std::uint8_t> GetSensorIds() override;
  std::uint32_t GetDataFrequency() override;
  // 1 when the largest sensor id is below 20, 2 up to 34, 3 up to 51, else 0.
  std::uint32_t GetActorCount();

 private:
  LegacyHelperImplPrivate* legacy_ = nullptr;  // the private part, owned by the core
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
