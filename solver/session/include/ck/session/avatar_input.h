// An avatar's input: its sensor binding and scale table, the receiving status, and the parser
// that turns routed packets and decoded samples into half-frames.
//
// Packets and samples arrive on the data threads; the destructor waits for the calls in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "CkLib/ck_library.h"
#include "CkLib/ck_solver.h"
#include "ck/input/raw_data_parse.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/session/calls_in_flight.h"
#include "ck/solving/state_tester.h"

namespace ck {

class Avatar;
class AvatarSolving;
class MultiAvatarManager;

// Takes an avatar's routed packets in place of its parser while a pre-calculation parses and
// solves the avatar on a thread of its own.
class IParserFeed {
 public:
  // A CRC-checked packet of a bound sensor; packet is valid only during the call.
  virtual void Feed(const std::uint8_t* packet, int bone) = 0;

 protected:
  ~IParserFeed() = default;
};

class AvatarInput final : public IRawPackParsedHandleDelegate {
 public:
  AvatarInput(Avatar& avatar, MultiAvatarManager& manager);
  ~AvatarInput();
  AvatarInput(const AvatarInput&) = delete;
  AvatarInput& operator=(const AvatarInput&) = delete;

  const SensorBindingTable& Binding() const { return binding_; }
  const SensorScaleTable& ScaleTable() const { return scaleTable_; }
  const StateTester& ReceivingStatus() const { return stateTester_; }
  // The receiving status ends a sampling period on its own thread every few hundred
  // milliseconds. For a caller that must not depend on time (a test): the thread stops, and each
  // SampleReceivingNow ends a period from then on.
  void SampleReceivingByHand() { stateTester_.SampleByHand(); }
  void SampleReceivingNow() { stateTester_.SampleNow(); }
  const RawDataParse& Parser() const { return *parser_; }

  // Sensor 0 unbinds the bone.
  void BindSensor(int bone, int sensorId);
  void UnbindSensor(int bone);
  void ClearBinding();
  void SetAcceleratorType(int bone, int type);
  // One packet of a bone counted for the receiving status; the counters back to zero.
  void CountReceived(int bone);
  void ResetReceivingCounters();

  // One CRC-checked 37-byte sensor packet routed to this avatar.
  void OnDevicePacket(const std::uint8_t* packet);
  // While a feed is set, routed packets go to it after the raw-sensor output and the count,
  // instead of to the parser, and the half-frames the parser completes are solved without taking
  // the frame road: the feed's owner holds the road for the thread that parses them. Set and
  // cleared by the thread that holds the road, while no packet of the avatar is on its way.
  void SetParserFeed(IParserFeed* feed) { feed_ = feed; }
  // A packet the feed took, parsed (and its half-frames solved) on the feed's solving thread.
  void ParseFedPacket(const std::uint8_t* packet, int bone);
  // One decoded sample; -1 when its sensor is bound to no bone.
  int PushSensorSample(int frameId, const SensorData* sample);
  // The parser finishes its current frame now.
  void EmitCurrentFrame();
  // The parser hands over the half-frames it has collected.
  void EmitParsedFrames();
  // Each half-frame becomes a calibration sample or a solve, under the frame road lock.
  void OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                       const float (*accelerations)[3], const float (*gyros)[3]) override;

  // Parser switches and resets.
  void SetHalfFrequencyMode(int on);
  void EnableLostDataFitting(int on);
  void ResetParser();
  void ClearParserFrameId();
  // One 32-byte entry per bone, as the device would have sent the state's last input frame.
  void GetExcessFrameData(const IntegralState* in, void* out) const;
  // The parser's last frame from a restored solver state (the solving role restores it).
  void RestoreParserState(const float (*quaternions)[4], const float (*accelerations)[3],
                          const float (*gyros)[3]);
  // The data rate the receiving status expects (the settings role keeps it).
  void SetReceivingFrequency(unsigned hz) { stateTester_.SetFrequency(hz); }

 private:
  // Only the avatar ends its input, as it goes.
  friend class Avatar;

  // Waits for the packet and sample calls still in flight, then drops the parser.
  void ReleaseParser();

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  SensorBindingTable binding_;
  SensorScaleTable scaleTable_;
  StateTester stateTester_;
  // Previous decoded orientation of each sensor for the raw-sensor output.
  LastGoodQuaternions quaternionStates_;
  std::unique_ptr<RawDataParse> parser_;
  // Packet and sample calls in flight, waited for before the parser goes away.
  CallsInFlight callsInFlight_;
  // See SetParserFeed: read by the routing thread and the feed's solving thread.
  std::atomic<IParserFeed*> feed_{nullptr};
};

}  // namespace ck
