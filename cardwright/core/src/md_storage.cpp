/*
 * Turns the header and the equipment information into their stored bytes and back. The header
 * stays a raw byte array whose fields are read and changed in place, while the equipment
 * information is unpacked into members and packed again by serialize. Numbers are stored
 * little-endian, whatever the machine. Lengths are checked before a buffer is touched, and
 * copyFrom joins the two directions.
 */
#include "cardwright/md_storage.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tlcore {
namespace solver {

bool MDAbstractStorage::copyFrom(const MDAbstractStorage& other) {
  // The buffer is exactly size() bytes because the equipment information serialises into no other
  // capacity.
  std::vector<std::uint8_t> bytes(other.size());
  if (other.serialize(bytes.data(), bytes.size(), 0) != bytes.size()) return false;
  return deserialize(bytes.data(), bytes.size());
}

MDHeader::MDHeader() {
  qToLittleEndian<std::uint32_t>(8, bytes_.data());
  std::memcpy(bytes_.data() + 4, "KMD", 3);
  std::memcpy(bytes_.data() + 12, "TL", 2);
  std::memcpy(bytes_.data() + 16, "Ck", 2);
}

bool MDHeader::deserialize(const std::uint8_t* source, std::size_t length) {
  if (length > kSize) return false;
  // A shorter source leaves zeros behind it: after 10 bytes, the flags at offset 24 read 0.
  bytes_.fill(0);
  std::memcpy(bytes_.data(), source, length);
  return true;
}

std::size_t MDHeader::serialize(std::uint8_t* destination, std::size_t capacity,
                                std::size_t offset) const {
  // The offset is compared first, since capacity - offset would wrap for a larger offset and let
  // the copy run out of the buffer.
  if (offset > capacity || capacity - offset < kSize) return 0;
  std::memcpy(destination + offset, bytes_.data(), kSize);
  return kSize;
}

std::uint32_t MDHeader::flags() const {
  return qFromLittleEndian<std::uint32_t>(bytes_.data() + 24);
}

void MDHeader::clearFlag(std::uint32_t bit, std::uint32_t byteCount) {
  qToLittleEndian<std::uint32_t>(flags() & ~bit, bytes_.data() + 24);
  qToLittleEndian<std::uint32_t>(qFromLittleEndian<std::uint32_t>(bytes_.data()) - byteCount,
                                 bytes_.data());
}

void MDExTamberEquipInfo::setHubIdentity(const std::uint8_t bytes[9]) {
  std::copy(bytes, bytes + 9, hubIdentity_.begin());
}

void MDExTamberEquipInfo::setHubVersions(const std::uint8_t bytes[16]) {
  std::copy(bytes, bytes + 16, hubVersions_.begin());
}

std::array<std::uint16_t, 4> MDExTamberEquipInfo::secondHubVersion() const {
  std::array<std::uint16_t, 4> parts{};
  // The second version starts at byte 8, so part 1 comes from bytes 10 and 11.
  for (int i = 0; i < 4; ++i)
    parts[i] = qFromLittleEndian<std::uint16_t>(hubVersions_.data() + 8 + 2 * i);
  return parts;
}

void MDExTamberEquipInfo::record(std::size_t index, MDSensorRecord& out) const {
  if (index < records_.size()) out = records_[index];
}

void MDExTamberEquipInfo::setRecords(std::vector<MDSensorRecord> records) {
  std::sort(records.begin(), records.end(), [](const MDSensorRecord& a, const MDSensorRecord& b) {
    return a.sensorId < b.sensorId;
  });
  records_ = std::move(records);
}

bool MDExTamberEquipInfo::deserialize(const std::uint8_t* source, std::size_t length) {
  if (length < kHeadSize) return false;
  const std::uint32_t count = qFromLittleEndian<std::uint32_t>(source + 29);
  // Dividing keeps the check free of overflow: 85 bytes give (85 - 33) / 26 = 2 records, so a
  // count of 3 is refused. No member has changed by then, so a refused source leaves the block as
  // it was; bytes after the last record are ignored.
  if ((length - kHeadSize) / kRecordSize < count) return false;
  dataRate_ = qFromLittleEndian<std::uint32_t>(source);
  std::copy(source + 4, source + 13, hubIdentity_.begin());
  std::copy(source + 13, source + 29, hubVersions_.begin());
  std::vector<MDSensorRecord> records(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = source + kHeadSize + kRecordSize * i;
    records[i].sensorId = r[0];
    std::copy(r + 1, r + 10, records[i].serial.begin());
    std::copy(r + 10, r + 26, records[i].versions.begin());
  }
  records_ = std::move(records);
  return true;
}

std::size_t MDExTamberEquipInfo::serialize(std::uint8_t* destination, std::size_t capacity,
                                           std::size_t offset) const {
  if (offset != 0 || capacity != size()) return 0;
  qToLittleEndian<std::uint32_t>(dataRate_, destination);
  std::copy(hubIdentity_.begin(), hubIdentity_.end(), destination + 4);
  std::copy(hubVersions_.begin(), hubVersions_.end(), destination + 13);
  qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(records_.size()), destination + 29);
  // Within a record the id is at 0, the serial at 1 and the versions at 10, the layout deserialize
  // reads.
  for (std::size_t i = 0; i < records_.size(); ++i) {
    std::uint8_t* r = destination + kHeadSize + kRecordSize * i;
    r[0] = records_[i].sensorId;
    std::copy(records_[i].serial.begin(), records_[i].serial.end(), r + 1);
    std::copy(records_[i].versions.begin(), records_[i].versions.end(), r + 10);
  }
  return size();
}

}  // namespace solver
}  // namespace tlcore
