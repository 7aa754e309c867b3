/*
 * Keeps the sensor records and their id bytes in step.
 */
#include "cardwright/sd_data.h"

void SDData::addSensorRecord(const tlcore::solver::MDSensorRecord& record) {
  records_.push_back(record);
  sensorIds_.append(static_cast<char>(record.sensorId));
}
