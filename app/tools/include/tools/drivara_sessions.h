// The command sessions of a Kinode Pro hub (the Drivara family): each asks the hub's helper for
// one operation in Begin and ends on the result that answers it (see equipment_session.h for what
// every one of them shares). The read-outs are valid once SigSessionDone has been emitted, while
// the session still exists.
#pragma once

#include <QVector>
#include <cstdint>

#include "tools/equipment_session.h"

namespace drivara {

// A session that asks for one operation and ends on the plain result of its require code,
// whatever the result code; other plain results answer other operations and are ignored, and any
// other kind of result is invalid.
struct PlainCommand {
  const char* beginLine;
  const char* doneLine;
  const char* abortLine;  // followed by the abort text when abortWithText
  bool abortWithText;
  const char* invalidFormat;  // a text of the context AbstractSession
  std::uint32_t require;
  bool (tlcore::comm::DrivaraHelper::*operation)();
};

template <class Base>
class PlainCommandSession : public Base {
 public:
  PlainCommandSession(const PlainCommand& command, typename Base::EquipmentType* equipment,
                      typename Base::ManagerType* manager)
      : Base(equipment, manager), command_(command) {}
  void Begin() override;

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  const PlainCommand& command_;
};

extern template class PlainCommandSession<AbstractEquipmentSession>;
extern template class PlainCommandSession<AbstractEquipmentExtSession>;

// The hub powers off the sensors it can reach.
class ExtShutdownSession : public PlainCommandSession<AbstractEquipmentExtSession> {
 public:
  explicit ExtShutdownSession(tlcore::EquipmentExt* equipment,
                              tlcore::EquipmentsManagerExt* manager = nullptr);
};

// The hub's sleep command, over the solver layer's view of the equipment.
class ExtSleepSession : public PlainCommandSession<AbstractEquipmentExtSession> {
 public:
  explicit ExtSleepSession(tlcore::EquipmentExt* equipment,
                           tlcore::EquipmentsManagerExt* manager = nullptr);
};

// The hub's sleep command: the stream a connect started stops.
class SleepSession : public PlainCommandSession<AbstractEquipmentSession> {
 public:
  explicit SleepSession(tlcore::comm::Equipment* equipment,
                        tlcore::comm::EquipmentsManager* manager = nullptr);
};

// Reads the hub's radio frequency (MHz).
class QueryFreqSession : public AbstractEquipmentSession {
 public:
  using AbstractEquipmentSession::AbstractEquipmentSession;
  void Begin() override;
  // 0 until read.
  std::uint32_t GetFrequency() const { return frequency_; }

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  std::uint32_t frequency_ = 0;
};

// Moves the hub to a radio frequency (MHz), sending the request again up to three times while the
// hub reports a failure.
class SwitchHubFreqSession : public AbstractEquipmentSession {
 public:
  SwitchHubFreqSession(tlcore::comm::Equipment* equipment, std::uint32_t frequency,
                       tlcore::comm::EquipmentsManager* manager = nullptr);
  void Begin() override;

  static constexpr std::uint8_t kHubAddress = 0xB0;

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  int resendsLeft_ = 0;
  std::uint32_t frequency_;
};

// Moves every sensor the hub reaches to a radio frequency (MHz); the sensors that did not follow
// are reported.
class SwitchSensorsFreqSession : public AbstractEquipmentSession {
 public:
  SwitchSensorsFreqSession(tlcore::comm::Equipment* equipment, std::uint32_t frequency,
                           tlcore::comm::EquipmentsManager* manager = nullptr);
  void Begin() override;
  // Sensor ids, as the hub listed them.
  const QVector<int>& GetFailedSensors() const { return failedSensors_; }

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  std::uint32_t frequency_;
  QVector<int> failedSensors_;
};

// Writes a sensor's compass correction: the 3 x 3 matrix vR (rows first) and the offset vX.
class ConfigCompassSession : public AbstractEquipmentSession {
 public:
  ConfigCompassSession(tlcore::comm::Equipment* equipment, unsigned sensorId,
                       const QVector<double>& vR, const QVector<double>& vX,
                       tlcore::comm::EquipmentsManager* manager = nullptr);
  void Begin() override;

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  unsigned sensorId_;
  QVector<double> vR_;
  QVector<double> vX_;
};

// Connects the hub's sensors and lists those on air.
class LTSConnectionSession : public AbstractEquipmentSession {
 public:
  using AbstractEquipmentSession::AbstractEquipmentSession;
  void Begin() override;
  // Sensor ids in the order the device layer lists them.
  const QVector<int>& GetOnlineSensors() const { return onlineSensors_; }

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  QVector<int> onlineSensors_;
};

}  // namespace drivara
