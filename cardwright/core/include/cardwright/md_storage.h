// The fixed-layout blocks of a motion-data file: the 28-byte header and the equipment information
// of a hub-family recording (its data rate, hub identity and versions, and one record per sensor).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tlcore {
namespace solver {

class MDAbstractStorage {
 public:
  virtual ~MDAbstractStorage() = default;
  // Takes the serialised form; false when it does not fit this block.
  virtual bool deserialize(const std::uint8_t* source, std::size_t length) = 0;
  // Bytes of the serialised form.
  virtual std::size_t size() const = 0;
  // Writes the serialised form at destination + offset; the bytes written, 0 when it does not fit.
  virtual std::size_t serialize(std::uint8_t* destination, std::size_t capacity,
                                std::size_t offset) const = 0;
  // This block becomes a copy of the other (through its serialised form).
  bool copyFrom(const MDAbstractStorage& other);
};

// The 28 header bytes, kept verbatim.
class MDHeader : public MDAbstractStorage {
 public:
  static constexpr std::size_t kSize = 28;
  static constexpr std::uint32_t kEquipInfoFlag = 2;

  // 8, "KMD", "TL", "Ck" and zeros elsewhere.
  MDHeader();

  bool deserialize(const std::uint8_t* source, std::size_t length) override;
  std::size_t size() const override { return kSize; }
  std::size_t serialize(std::uint8_t* destination, std::size_t capacity,
                        std::size_t offset) const override;

  std::uint32_t flags() const;
  bool testFlag(std::uint32_t bit) const { return (flags() & bit) != 0; }
  // Clears a flag bit and takes byteCount off the u32 at offset 0.
  void clearFlag(std::uint32_t bit, std::uint32_t byteCount);

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// A block that extends the header; its kind names it.
class MDAbstractExtention : public MDAbstractStorage {
 public:
  virtual int kind() const = 0;
};

// One sensor of the equipment information: 26 bytes.
struct MDSensorRecord {
  std::uint8_t sensorId = 0;
  std::array<std::uint8_t, 9> serial{};     // as the hub family's decoder gives it
  std::array<std::uint8_t, 16> versions{};  // two versions of four u16 parts each
};

class MDExTamberEquipInfo : public MDAbstractExtention {
 public:
  static constexpr std::size_t kHeadSize = 33;
  static constexpr std::size_t kRecordSize = 26;

  int kind() const override { return 4; }
  bool deserialize(const std::uint8_t* source, std::size_t length) override;
  std::size_t size() const override { return kHeadSize + kRecordSize * records_.size(); }
  // Needs a capacity of exactly size() and offset 0.
  std::size_t serialize(std::uint8_t* destination, std::size_t capacity,
                        std::size_t offset) const override;

  std::uint32_t dataRate() const { return dataRate_; }
  void setDataRate(std::uint32_t hz) { dataRate_ = hz; }
  const std::array<std::uint8_t, 9>& hubIdentity() const { return hubIdentity_; }
  void setHubIdentity(const std::uint8_t bytes[9]);
  const std::array<std::uint8_t, 16>& hubVersions() const { return hubVersions_; }
  void setHubVersions(const std::uint8_t bytes[16]);
  // The four parts of the second hub version.
  std::array<std::uint16_t, 4> secondHubVersion() const;

  std::size_t recordCount() const { return records_.size(); }
  // Copies record `index` into out; an index past the end leaves out untouched.
  void record(std::size_t index, MDSensorRecord& out) const;
  // Records in ascending sensor id.
  void setRecords(std::vector<MDSensorRecord> records);

 private:
  std::uint32_t dataRate_ = 0;
  std::array<std::uint8_t, 9> hubIdentity_{};
  std::array<std::uint8_t, 16> hubVersions_{};
  std::vector<MDSensorRecord> records_;
};

}  // namespace solver
}  // namespace tlcore
