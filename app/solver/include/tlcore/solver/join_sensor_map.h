// Which sensor id of a suit stands on which bone of the standard bone table, in both directions,
// read from and written to a small XML file ("TamberJoinSensorMap.xml", "LegacyJoinSensorMap.xml").
// The two directions are not kept in step: a map is built in one and the other is derived on
// demand.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tlcore {
namespace solver {

class JoinSensorMap {
 public:
  using BoneToSensor = std::map<int, std::uint8_t>;
  using SensorToBone = std::map<std::uint8_t, int>;

  JoinSensorMap() = default;
  explicit JoinSensorMap(const BoneToSensor& boneToSensor);
  // Loads the file; one that cannot be opened leaves the map empty.
  explicit JoinSensorMap(const std::string& path);
  virtual ~JoinSensorMap();
  JoinSensorMap(const JoinSensorMap&) = default;
  JoinSensorMap& operator=(const JoinSensorMap&) = default;

  // Reads every Join element into the bone-to-sensor direction, a later entry for a bone winning.
  // False only when the file cannot be opened; reading stops at the first XML error and keeps
  // what it read.
  bool Load(const std::string& path);
  // Writes the bone-to-sensor direction (derived first when only the other one is filled), in
  // ascending bone order. The file is replaced only once it is written whole; false when it
  // cannot be.
  bool Save(const std::string& path);

  // Fills one direction from the other; entries already present are overwritten, others kept.
  void UpdateBoneToSensor();
  void UpdateSensorToBone();

  const BoneToSensor& GetBoneToSensor() const { return boneToSensor_; }
  BoneToSensor& GetBoneToSensor() { return boneToSensor_; }
  const SensorToBone& GetSensorToBone() const { return sensorToBone_; }
  SensorToBone& GetSensorToBone() { return sensorToBone_; }

 private:
  BoneToSensor boneToSensor_;
  SensorToBone sensorToBone_;
};

}  // namespace solver
}  // namespace tlcore
