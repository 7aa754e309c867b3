// One recording of an SD card, read whole into memory: the bodies of its five files, its sensors
// and its data rate, so that the import no longer needs the card. The buffers are implicitly
// shared: a copy handed out stays valid after the recording is freed or replaced.
#pragma once

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <vector>

#include "cardwright/md_storage.h"

class SDData : public QObject {
  Q_OBJECT

 public:
  enum Body { kAPose, kSPose, kTPose, kSteadyPose, kCapture, kBodyCount };

  explicit SDData(QObject* parent = nullptr) : QObject(parent) {}

  void setBody(Body which, const QByteArray& bytes) { bodies_[which] = bytes; }
  void onSetCaptureData(const QByteArray& bytes) { setBody(kCapture, bytes); }
  void setAPose(const QByteArray& bytes) { setBody(kAPose, bytes); }
  void setSPose(const QByteArray& bytes) { setBody(kSPose, bytes); }
  void setTPose(const QByteArray& bytes) { setBody(kTPose, bytes); }
  void setSteadyPose(const QByteArray& bytes) { setBody(kSteadyPose, bytes); }
  QByteArray body(Body which) const { return bodies_[which]; }

  void addSensorRecord(const tlcore::solver::MDSensorRecord& record);
  // One id per record, in the records' (ascending) order.
  QByteArray sensorIds() const { return sensorIds_; }
  const std::vector<tlcore::solver::MDSensorRecord>& sensorRecords() const { return records_; }

  // From the capture file's equipment info.
  std::uint32_t dataRate() const { return dataRate_; }
  void setDataRate(std::uint32_t hz) { dataRate_ = hz; }
  std::array<std::uint16_t, 4> hubVersion() const { return hubVersion_; }
  void setHubVersion(const std::array<std::uint16_t, 4>& parts) { hubVersion_ = parts; }

 private:
  std::array<QByteArray, kBodyCount> bodies_;
  QByteArray sensorIds_;
  std::vector<tlcore::solver::MDSensorRecord> records_;
  std::uint32_t dataRate_ = 0;
  std::array<std::uint16_t, 4> hubVersion_{};
};
