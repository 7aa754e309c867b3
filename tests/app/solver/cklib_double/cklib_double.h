// A stand-in for the library's C functions, with the same names, linked instead of CkLib into
// the tests that must see which calls the application makes, make a call fail, or fire one of the
// library's callbacks on demand. It keeps a few values the way the library would (avatar count
// and names, sensor bindings, the Kalman, smoothing, body and calibration records, the broadcast
// switches) and answers everything else with a scripted or default value. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CkLib.h"

namespace ckdouble {

struct Call {
  std::string name;
  std::vector<double> args;  // numbers in call order; pointers are left out
  std::string text;          // a string argument (name, path), when the call has one
};

// Forgets calls, answers, registered callbacks and records; the avatar count returns to 0.
void Reset();
// Resets the double when made: the first member of a fixture, ahead of the objects that register
// their callbacks.
struct FreshDouble {
  FreshDouble() { Reset(); }
};
std::vector<Call> Calls();
std::vector<Call> CallsTo(const std::string& name);
std::vector<std::string> CallNames();
void ClearCalls();
// Off: calls are answered but not recorded (for tests that make very many).
void SetRecording(bool on);

// The value a function returns (or, for CkGetContactStatus, the flag it writes) from now on.
void SetAnswer(const std::string& name, double value);
// The file name an export function returns from now on; "" stands for null.
void SetFileAnswer(const std::string& name, const std::string& text);
void SetLastErrorMessage(const std::string& text);
// Runs inside every later call of that function, after the call is recorded.
void SetHook(const std::string& name, std::function<void()> hook);
void SetLibVersion(std::uint64_t packed);
void SetRawFileInfo(const RawFileInfo* info);
KalmanParams& KalmanRecord();
SmoothFactors& SmoothRecord();

// The library's broadcast switches as last set.
enum Switch { kBvhSwitch, kCalculationSwitch, kActionSwitch, kCenterOfMassSwitch };
bool SwitchOn(Switch which);

// Calls the registered callback as the library would; nothing when none is registered.
void FireBvhData(int avatar, const void* header, const float* data);
void FireCalculationData(int avatar, const void* header, const float* data);
void FireActionRecognition(int avatar, const char* text);
void FireCenterOfMass(int avatar, const char* text);
void FireCalibrationProgress(int avatar, int pose, float progress);
void FirePropData(int avatar, const PropData* data);
void FireContactData(int avatar, const ContactData* contacts);
void FireRawFileLoading(int done, int total);
void FireRawPlayingProgress(int frame, int total);
bool HasContactCallback();

}  // namespace ckdouble
