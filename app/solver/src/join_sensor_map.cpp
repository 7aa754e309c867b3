/*
 * Keeps the pairing of bones and sensors in two maps, one for each direction, and reads and writes
 * it as XML. Load fills and Save writes the bone side only. The two sides are not kept in step
 * automatically: after one has changed, the matching Update method carries its entries over to the
 * other.
 */
#include "tlcore/solver/join_sensor_map.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "tlcore/solver/standard_bone_name.h"

namespace tlcore {
namespace solver {

JoinSensorMap::JoinSensorMap(const BoneToSensor& boneToSensor) : boneToSensor_(boneToSensor) {}

JoinSensorMap::JoinSensorMap(const std::string& path) { Load(path); }

JoinSensorMap::~JoinSensorMap() = default;

bool JoinSensorMap::Load(const std::string& path) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd() && !xml.hasError()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("Join")) continue;
    const int bone = xml.attributes().value(QLatin1String("tag")).toInt();
    // The sensor id is the text right after the start tag, cut to 8 bits.
    xml.readNext();
    // A Join element without text gives sensor 0. A number above 255 keeps its low byte, so 300
    // becomes 44.
    const int sensor = xml.isCharacters() ? xml.text().toInt() : 0;
    // Entries already in the map stay unless the file names the same bone; of two entries for one
    // bone the later wins.
    boneToSensor_[bone] = static_cast<std::uint8_t>(sensor);
  }
  return true;
}

bool JoinSensorMap::Save(const std::string& path) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves the old file intact.
  QSaveFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  // This comes before the count is written, so that a map filled only from the sensor side is
  // saved in full.
  if (boneToSensor_.empty() && !sensorToBone_.empty()) UpdateBoneToSensor();
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument(QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("TellurBoneSensorMap"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("JoinSensorMap"));
  xml.writeAttribute(QStringLiteral("count"), QString::number(boneToSensor_.size()));
  for (const auto& [bone, sensor] : boneToSensor_) {
    xml.writeStartElement(QStringLiteral("Join"));
    // The name is written for people who read the file; Load goes by the tag and the text.
    xml.writeAttribute(QStringLiteral("name"), QString::fromStdString(StandardBoneName(bone)));
    xml.writeAttribute(QStringLiteral("tag"), QString::number(bone));
    xml.writeCharacters(QString::number(sensor));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return !xml.hasError() && file.commit();
}

void JoinSensorMap::UpdateBoneToSensor() {
  // Entries are merged in without clearing the map first, and if two sensors name the same bone
  // the one visited last stays.
  for (const auto& [sensor, bone] : sensorToBone_) boneToSensor_[bone] = sensor;
}

void JoinSensorMap::UpdateSensorToBone() {
  for (const auto& [bone, sensor] : boneToSensor_) sensorToBone_[sensor] = bone;
}

}  // namespace solver
}  // namespace tlcore
