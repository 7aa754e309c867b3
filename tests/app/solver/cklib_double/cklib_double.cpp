// The stand-in's C functions, one short body each, all over one shared state: split into files,
// each would reach into the same state.
#include "cklib_double.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

namespace ckdouble {
namespace {

// Acts as a scriptable, recording solver library: nearly every C function first logs its name and
// arguments through Record, then runs a hook if one is set, and returns a fixed value, a stored
// value or an answer scripted under its own name. Tests steer it through the Set functions and
// read the log with Calls and its relatives. Callbacks travel the other way: a CkRegister function
// fills a Registration slot in the shared State, and the matching Fire function copies that slot
// and calls it. Reset belongs before each test, since it restores the defaults and fills the bone
// table.
template <typename Function>
struct Registration {
  // Passed back unchanged as the callback's first argument; this code never dereferences or frees
  // it.
  void* user = nullptr;
  Function function = nullptr;
};

struct State {
  std::mutex mutex;  // guards everything below but the switches
  bool recording = true;
  std::vector<Call> calls;
  // Keyed by C function name. An entry is not used up by a call: it holds until it is set again or
  // Reset clears it.
  std::map<std::string, double> answers;
  std::map<std::string, std::string> fileAnswers;
  std::map<std::string, std::function<void()>> hooks;
  std::string lastError = "no error";
  std::uint64_t version = 0;
  // Borrowed from the test, so the record must outlive its use here.
  const RawFileInfo* rawFileInfo = nullptr;
  // Avatars are numbered 0 to avatarCount - 1 without gaps, which is why a removal shifts the
  // names down.
  int avatarCount = 0;
  std::map<int, std::string> names;
  std::map<std::pair<int, unsigned>, int> sensors;  // (avatar, bone) -> sensor id
  KalmanParams kalman{};
  SmoothFactors smooth{};
  BodyDimensions body{};
  CalibrationData calibration{};
  // Zeroed at first; only Reset writes the indexes and names.
  StandardBoneEntry bones[CK_BONE_COUNT] = {};
  Registration<BvhDataCallback> bvh;
  Registration<CalculatedDataCallback> calculation;
  Registration<ActionRecognitionCallback> action;
  Registration<BodyCenterMassCallback> centerOfMass;
  Registration<CalibrationProgressCallback> calibrationProgress;
  Registration<PropDataCallback> prop;
  Registration<ContactDataCallback> contact;
  Registration<ProgressCallback> rawLoading;
  Registration<ProgressCallback> rawPlaying;
  // Indexed by Switch. Atomic so that SetSwitch and SwitchOn work without the mutex.
  std::atomic<int> switches[4] = {};
};

// The object is created on first use and never deleted, so calls made by threads or destructors
// late in the process still find a live mutex and maps.
State& state() {
  static State* s = new State;
  return *s;
}

// Logs one call and runs the hook set under its name. It takes the mutex itself, so C functions
// call it before they lock. Because it comes ahead of the answer lookup, a hook can still change
// what the very call that triggered it returns.
void Record(const char* name, std::vector<double> args = {}, const char* text = nullptr) {
  State& s = state();
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Switching recording off only stops the log; hooks below still run. A null text is stored as
    // an empty one.
    if (s.recording) s.calls.push_back({name, std::move(args), text != nullptr ? text : ""});
    const auto found = s.hooks.find(name);
    if (found != s.hooks.end()) hook = found->second;
  }
  // Runs a copy with the mutex released. The mutex is not recursive, so a hook that calls
  // SetAnswer or another C function would otherwise lock it twice on one thread; the copy also
  // lets a hook replace or clear itself.
  if (hook) hook();
}

// Locks the mutex, so a caller must not hold it already.
double Answer(const char* name, double fallback) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto found = s.answers.find(name);
  return found != s.answers.end() ? found->second : fallback;
}

// The cast drops the fraction: a scripted 2.9 is returned as 2.
int IntAnswer(const char* name, int fallback) { return static_cast<int>(Answer(name, fallback)); }

// The text stays valid until the answer is set again.
const char* FileAnswer(const char* name, const char* fallback) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto found = s.fileAnswers.find(name);
  if (found == s.fileAnswers.end()) return fallback;
  // A missing entry gives the fallback, while an entry with empty text gives null, which lets a
  // test script a failed export.
  return found->second.empty() ? nullptr : found->second.c_str();
}

// Writes both members under one lock, so a Fire on another thread never pairs a new function with
// an old user pointer.
template <typename Function>
void Register(Registration<Function>& slot, void* user, Function function) {
  std::lock_guard<std::mutex> lock(state().mutex);
  slot.user = user;
  slot.function = function;
}

// Returns a copy so that the Fire functions call back with the mutex free. A callback may then use
// the library or register a successor, which takes effect from the next Fire.
template <typename Function>
Registration<Function> Registered(const Registration<Function>& slot) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return slot;
}

void SetSwitch(Switch which, int flag) { state().switches[which].store(flag); }

}  // namespace

// Restores the defaults in place. The State object stays where it is, so pointers to the bone
// table and the Kalman record remain valid, though their contents are rewritten.
void Reset() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.recording = true;
  s.calls.clear();
  s.answers.clear();
  s.fileAnswers.clear();
  s.hooks.clear();
  s.lastError = "no error";
  s.version = 0;
  s.rawFileInfo = nullptr;
  s.avatarCount = 0;
  s.names.clear();
  s.sensors.clear();
  s.kalman = KalmanParams{};
  s.smooth = SmoothFactors{};
  s.body = BodyDimensions{};
  s.calibration = CalibrationData{};
  // Entry b gets index b and a generated name, so bone 5 reads "Bone5"; snprintf keeps the name
  // within its array.
  for (int b = 0; b < CK_BONE_COUNT; ++b) {
    s.bones[b].index = b;
    std::snprintf(s.bones[b].name, sizeof s.bones[b].name, "Bone%d", b);
  }
  // Empty slots hold a null function, so the Fire functions do nothing until something registers
  // again.
  s.bvh = {};
  s.calculation = {};
  s.action = {};
  s.centerOfMass = {};
  s.calibrationProgress = {};
  s.prop = {};
  s.contact = {};
  s.rawLoading = {};
  s.rawPlaying = {};
  for (auto& flag : s.switches) flag.store(0);
}

// Returns a snapshot, which a test can walk while other threads go on recording.
std::vector<Call> Calls() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().calls;
}

// Filters one snapshot by exact name and keeps the order of the calls.
std::vector<Call> CallsTo(const std::string& name) {
  std::vector<Call> found;
  for (const Call& call : Calls()) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const Call& call : Calls()) names.push_back(call.name);
  return names;
}

// Empties only the log; answers, hooks, bindings and registrations stay, so a test can drop its
// set-up calls before the step it checks.
void ClearCalls() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().calls.clear();
}

void SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().recording = on;
}

// The name must match the C function's exactly. It has no effect for a function that looks up no
// answer: CkCalibrateAvatar returns 1 whatever is scripted.
void SetAnswer(const std::string& name, double value) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().answers[name] = value;
}

// Empty text makes the named export return null. Setting an answer again ends the validity of the
// pointer returned for the earlier one.
void SetFileAnswer(const std::string& name, const std::string& text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().fileAnswers[name] = text;
}

// Replaces the earlier hook of that name. An empty function turns the hook off, since Record tests
// it before the call.
void SetHook(const std::string& name, std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().hooks[name] = std::move(hook);
}

void SetLastErrorMessage(const std::string& text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().lastError = text;
}

void SetLibVersion(std::uint64_t packed) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().version = packed;
}

// Keeps the pointer, not a copy. Null, the value after Reset, makes CkGetRawFileInfo return null.
void SetRawFileInfo(const RawFileInfo* info) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().rawFileInfo = info;
}

// Refers to the live record: a test's write shows through CkGetKalmanParams, and what
// CkSetKalmanParams stores shows here.
KalmanParams& KalmanRecord() { return state().kalman; }
SmoothFactors& SmoothRecord() { return state().smooth; }

// Any nonzero flag counts as on, as the raw int is what gets stored.
bool SwitchOn(Switch which) { return state().switches[which].load() != 0; }

// Calls the registered function on the caller's own thread and returns when it does. It ignores
// the matching switch, so data arrives even with the output disabled; a test of the switch asks
// SwitchOn. Like the other Fire functions it adds nothing to the log and is silent when nothing is
// registered.
void FireBvhData(int avatar, const void* header, const float* data) {
  const auto r = Registered(state().bvh);
  if (r.function != nullptr) r.function(r.user, avatar, header, data);
}

void FireCalculationData(int avatar, const void* header, const float* data) {
  const auto r = Registered(state().calculation);
  if (r.function != nullptr) r.function(r.user, avatar, header, data);
}

void FireActionRecognition(int avatar, const char* text) {
  const auto r = Registered(state().action);
  if (r.function != nullptr) r.function(r.user, avatar, text);
}

void FireCenterOfMass(int avatar, const char* text) {
  const auto r = Registered(state().centerOfMass);
  if (r.function != nullptr) r.function(r.user, avatar, text);
}

void FireCalibrationProgress(int avatar, int pose, float progress) {
  const auto r = Registered(state().calibrationProgress);
  if (r.function != nullptr) r.function(r.user, avatar, pose, progress);
}

// The data pointer goes through untouched, so it has to stay valid only while the callback runs,
// unless the callback keeps it.
void FirePropData(int avatar, const PropData* data) {
  const auto r = Registered(state().prop);
  if (r.function != nullptr) r.function(r.user, avatar, data);
}

void FireContactData(int avatar, const ContactData* contacts) {
  const auto r = Registered(state().contact);
  if (r.function != nullptr) r.function(r.user, avatar, contacts);
}

void FireRawFileLoading(int done, int total) {
  const auto r = Registered(state().rawLoading);
  if (r.function != nullptr) r.function(r.user, done, total);
}

void FireRawPlayingProgress(int frame, int total) {
  const auto r = Registered(state().rawPlaying);
  if (r.function != nullptr) r.function(r.user, frame, total);
}

// Tells whether the last registration left a function in place; registering null counts as
// removing it.
bool HasContactCallback() { return Registered(state().contact).function != nullptr; }

}  // namespace ckdouble

using ckdouble::Answer;
using ckdouble::FileAnswer;
using ckdouble::IntAnswer;
using ckdouble::Record;
using ckdouble::state;

extern "C" {

// Library
void CkLibInit(void) { Record("CkLibInit"); }
void CkLibRelease(void) { Record("CkLibRelease"); }
uint64_t CkGetLibVersion(void) {
  Record("CkGetLibVersion");
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().version;
}
// Not recorded. Each thread gets its own copy, so the pointer stays valid until the same thread
// asks again, even if another thread sets a new message meanwhile.
const char* CkGetLastErrorMessage(void) {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(state().mutex);
  copy = state().lastError;
  return copy.c_str();
}
int CkSetDataFolders(const char* data, const char* work) {
  // Both folders share one text, so "in" and "out" are logged as "in|out". Neither may be null, as
  // both go into a std::string. Record copies the text before the temporary is gone.
  Record("CkSetDataFolders", {}, (std::string(data) + "|" + work).c_str());
  return IntAnswer("CkSetDataFolders", 0);
}
void CkSetRunningMode(int mode) { Record("CkSetRunningMode", {double(mode)}); }
int CkSetSensorSuitType(int type) {
  Record("CkSetSensorSuitType", {double(type)});
  return 0;
}
void CkEnableFootLock(int flag) { Record("CkEnableFootLock", {double(flag)}); }
int CkIsEnabledFootLock(void) {
  Record("CkIsEnabledFootLock");
  return IntAnswer("CkIsEnabledFootLock", 1);
}
void CkEnableLostDataFitting(int flag) { Record("CkEnableLostDataFitting", {double(flag)}); }
void CkEnableGameModeForFingers(int mode) { Record("CkEnableGameModeForFingers", {double(mode)}); }
void CkSetFeetContactOptimizationLevel(unsigned level) {
  Record("CkSetFeetContactOptimizationLevel", {double(level)});
}

// Avatars
int CkCreateAvatar(void) {
  Record("CkCreateAvatar");
  // Only a negative answer matters: it is returned as the refusal and the count stays as it was.
  // Zero or more is ignored in favour of the next index.
  const int refused = IntAnswer("CkCreateAvatar", 0);
  if (refused < 0) return refused;
  std::lock_guard<std::mutex> lock(state().mutex);
  // The old count is the new avatar's index: the first call returns 0, the second 1.
  return state().avatarCount++;
}
// Returns how many avatars remain, or -1 for an index outside the range, which changes nothing.
int CkRemoveAvatar(int avatar) {
  Record("CkRemoveAvatar", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  ckdouble::State& s = state();
  if (avatar < 0 || avatar >= s.avatarCount) return -1;
  // Closes the gap: with three avatars, removing 0 moves name 1 to 0 and name 2 to 1, then entry 2
  // is erased and 2 is returned.
  for (int i = avatar; i + 1 < s.avatarCount; ++i) s.names[i] = s.names[i + 1];
  s.names.erase(s.avatarCount - 1);
  return --s.avatarCount;
}
int CkGetAvatarCount(void) {
  Record("CkGetAvatarCount");
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().avatarCount;
}
int CkSetAvatarName(int avatar, const char* name) {
  Record("CkSetAvatarName", {double(avatar)}, name);
  std::lock_guard<std::mutex> lock(state().mutex);
  // The index is not checked against the count, so a name can be stored before its avatar exists.
  state().names[avatar] = name;
  return 0;
}
int CkGetAvatarName(int avatar, char* buffer, int size) {
  Record("CkGetAvatarName", {double(avatar), double(size)});
  std::lock_guard<std::mutex> lock(state().mutex);
  // The lookup adds an empty name for an unknown avatar, which then reads as an empty text of
  // length 0.
  const std::string& name = state().names[avatar];
  // One byte is kept for the terminator, so size must be at least 1. "Walker" in a buffer of 4
  // becomes "Wal" and 3 is returned.
  const int written = std::min(static_cast<int>(name.size()), size - 1);
  std::memcpy(buffer, name.data(), static_cast<size_t>(written));
  buffer[written] = '\0';
  return written;
}
const char* CkGetBoneName(int avatar, unsigned bone) {
  Record("CkGetBoneName", {double(avatar), double(bone)});
  // The index is unsigned, so a negative value passed by a caller arrives as a large one and also
  // gives null.
  if (bone >= CK_BONE_COUNT) return nullptr;
  return state().bones[bone].name;
}
const StandardBoneEntry* CkGetStandardBoneTable(void) {
  Record("CkGetStandardBoneTable");
  return state().bones;
}

// Sensor binding
int CkBindSensor(int avatar, unsigned bone, int sensorId) {
  Record("CkBindSensor", {double(avatar), double(bone), double(sensorId)});
  const int result = IntAnswer("CkBindSensor", 1);
  // Only an answer of 1, the default, stores the binding; any other is returned as a refusal and
  // leaves an earlier sensor on that bone.
  if (result == 1) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sensors[{avatar, bone}] = sensorId;
  }
  return result;
}
// Returns 1 even when the bone had no sensor.
int CkRemoveSensor(int avatar, unsigned bone) {
  Record("CkRemoveSensor", {double(avatar), double(bone)});
  std::lock_guard<std::mutex> lock(state().mutex);
  state().sensors.erase({avatar, bone});
  return 1;
}
int CkResetBoneMapping(int avatar) {
  Record("CkResetBoneMapping", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  auto& sensors = state().sensors;
  for (auto it = sensors.begin(); it != sensors.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = it->first.first == avatar ? sensors.erase(it) : std::next(it);
  }
  return 1;
}
// A bound sensor's id, else the scripted answer (0 by default).
int CkGetSensorId(int avatar, unsigned bone) {
  Record("CkGetSensorId", {double(avatar), double(bone)});
  {
    // The inner block releases the mutex before IntAnswer, which locks it again.
    std::lock_guard<std::mutex> lock(state().mutex);
    const auto found = state().sensors.find({avatar, bone});
    if (found != state().sensors.end()) return found->second;
  }
  return IntAnswer("CkGetSensorId", 0);
}
// The bone a sensor is bound to, else the scripted answer (-1 by default).
int CkGetBoneIndexBySensorId(int avatar, int sensorId) {
  Record("CkGetBoneIndexBySensorId", {double(avatar), double(sensorId)});
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    // The map is ordered by avatar and then bone, so a sensor bound to bones 3 and 9 is reported
    // on 3.
    for (const auto& entry : state().sensors) {
      if (entry.first.first == avatar && entry.second == sensorId) {
        return static_cast<int>(entry.first.second);
      }
    }
  }
  return IntAnswer("CkGetBoneIndexBySensorId", -1);
}
// Prop bindings are only logged, not stored: CkGetSensorId and CkGetBoneIndexBySensorId do not see
// them.
int CkPropBindSensor(int avatar, int prop, int sensorId) {
  Record("CkPropBindSensor", {double(avatar), double(prop), double(sensorId)});
  return IntAnswer("CkPropBindSensor", 1);
}
int CkPropRemoveSensor(int avatar, int prop) {
  Record("CkPropRemoveSensor", {double(avatar), double(prop)});
  return IntAnswer("CkPropRemoveSensor", 1);
}
int CkGetSensorAcceleratorType(int avatar, unsigned bone) {
  Record("CkGetSensorAcceleratorType", {double(avatar), double(bone)});
  return IntAnswer("CkGetSensorAcceleratorType", 0);
}
int CkSetSensorAcceleratorType(int avatar, unsigned bone, unsigned type) {
  Record("CkSetSensorAcceleratorType", {double(avatar), double(bone), double(type)});
  return 0;
}
int CkGetSensorCombinationMode(int avatar) {
  Record("CkGetSensorCombinationMode", {double(avatar)});
  return IntAnswer("CkGetSensorCombinationMode", 2);
}
// Does not feed CkGetSensorCombinationMode, which keeps returning its own answer, 2 by default.
int CkSetSensorCombinationMode(int avatar, int mode) {
  Record("CkSetSensorCombinationMode", {double(avatar), double(mode)});
  return IntAnswer("CkSetSensorCombinationMode", 1);
}

// Calibration and body
int CkCalibrateAvatar(int avatar, int pose) {
  Record("CkCalibrateAvatar", {double(avatar), double(pose)});
  return 1;
}
int CkResetCalibrationSteps(int avatar) {
  Record("CkResetCalibrationSteps", {double(avatar)});
  return 0;
}
int CkGetCalibrationData(int avatar, CalibrationData* out) {
  Record("CkGetCalibrationData", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  *out = state().calibration;
  return 0;
}
// One record serves every avatar: data set for avatar 0 is also what avatar 1 reads back.
int CkSetCalibrationData(int avatar, const CalibrationData* in) {
  Record("CkSetCalibrationData", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  state().calibration = *in;
  return 0;
}
int CkGetBoneDimensions(int avatar, BodyDimensions* out) {
  Record("CkGetBoneDimensions", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  *out = state().body;
  return 0;
}
// Shared by all avatars as well; the index only reaches the log.
int CkSetBoneDimensions(int avatar, const BodyDimensions* dims) {
  Record("CkSetBoneDimensions", {double(avatar)});
  std::lock_guard<std::mutex> lock(state().mutex);
  state().body = *dims;
  return 0;
}

// Solver parameters
const KalmanParams* CkGetKalmanParams(int avatar) {
  Record("CkGetKalmanParams", {double(avatar)});
  // Hands out the address of the live record, so a later CkSetKalmanParams changes what the
  // caller's pointer shows.
  return &state().kalman;
}
int CkSetKalmanParams(int avatar, const KalmanParams* params) {
  Record("CkSetKalmanParams", {double(avatar)});
  state().kalman = *params;
  return 0;
}
int CkGetSmoothFactor(int avatar, SmoothFactors* out) {
  Record("CkGetSmoothFactor", {double(avatar)});
  *out = state().smooth;
  return 0;
}
int CkSetSmoothFactor(int avatar, const SmoothFactors* factors) {
  Record("CkSetSmoothFactor", {double(avatar)});
  state().smooth = *factors;
  return 0;
}
// Only logged; CkIsSmoothFilterEnabled goes by its scripted answer, not by this flag.
int CkEnableSmoothFilter(int avatar, int flag) {
  Record("CkEnableSmoothFilter", {double(avatar), double(flag)});
  return 0;
}
int CkIsSmoothFilterEnabled(int avatar) {
  Record("CkIsSmoothFilterEnabled", {double(avatar)});
  return IntAnswer("CkIsSmoothFilterEnabled", 0);
}
void CkEnableClimbContact(int avatar, int flag) {
  Record("CkEnableClimbContact", {double(avatar), double(flag)});
}
int CkEnableMagneticImmune(int avatar, int level) {
  Record("CkEnableMagneticImmune", {double(avatar), double(level)});
  return 0;
}
int CkSetJointStiffness(int avatar, float s) {
  // The float is widened to double, so 0.1f is logged as a value slightly different from the
  // double 0.1; 0.25f and 0.5f are exact.
  Record("CkSetJointStiffness", {double(avatar), double(s)});
  return 0;
}
int CkSetStepStiffness(int avatar, float s) {
  Record("CkSetStepStiffness", {double(avatar), double(s)});
  return 0;
}
int CkSetStepConstraint(int avatar, float s) {
  Record("CkSetStepConstraint", {double(avatar), double(s)});
  return 0;
}
// Writes three distinct values so that a test can notice swapped outputs. They are written even
// when the scripted result stands for a failure.
int CkGetStiffnessPercent(int avatar, float* joint, float* step, float* constraint) {
  Record("CkGetStiffnessPercent", {double(avatar)});
  *joint = 0.25f;
  *step = 0.5f;
  *constraint = 0.75f;
  return IntAnswer("CkGetStiffnessPercent", 0);
}
void CkSetGroundHeight(int avatar, float height) {
  Record("CkSetGroundHeight", {double(avatar), double(height)});
}
float CkGetGroundHeight(int avatar) {
  Record("CkGetGroundHeight", {double(avatar)});
  return static_cast<float>(Answer("CkGetGroundHeight", 0));
}
void CkSetDataAcquisitionFrequency(int avatar, int hz) {
  Record("CkSetDataAcquisitionFrequency", {double(avatar), double(hz)});
}
int CkGetDataAcquisitionFrequency(int avatar) {
  Record("CkGetDataAcquisitionFrequency", {double(avatar)});
  return IntAnswer("CkGetDataAcquisitionFrequency", 96);
}
int CkGetSensorReceivingStatus(int avatar, float* rates) {
  Record("CkGetSensorReceivingStatus", {double(avatar)});
  // The answer is both the return value and the number of rates written, so the caller's array
  // must hold that many. Zero or a negative answer writes none.
  const int count = IntAnswer("CkGetSensorReceivingStatus", CK_BONE_COUNT);
  for (int i = 0; i < count; ++i) rates[i] = 1.0f;
  return count;
}
void CkRotateFaceDirection(int avatar, float degrees) {
  Record("CkRotateFaceDirection", {double(avatar), double(degrees)});
}
void CkRotateModel(int avatar, float a, float b) {
  Record("CkRotateModel", {double(avatar), double(a), double(b)});
}
int CkZeroOutPosition(int avatar) {
  Record("CkZeroOutPosition", {double(avatar)});
  return 0;
}
// The bytes are neither read nor kept; only the avatar and the length reach the log.
void CkPushDataForAvatar(int avatar, const uint8_t*, int length) {
  Record("CkPushDataForAvatar", {double(avatar), double(length)});
}

// Contacts
int CkEditContact(int avatar, int frame, int bone, int value) {
  Record("CkEditContact", {double(avatar), double(frame), double(bone), double(value)});
  return 0;
}
int CkBatchEditContact(int avatar, int start, int end, int bone, int value) {
  Record("CkBatchEditContact",
         {double(avatar), double(start), double(end), double(bone), double(value)});
  return 0;
}
int CkResetContactEditStatus(int avatar, int frame, int bone) {
  Record("CkResetContactEditStatus", {double(avatar), double(frame), double(bone)});
  return 0;
}
int CkBatchResetContactEditStatus(int avatar, int start, int end, int bone) {
  Record("CkBatchResetContactEditStatus",
         {double(avatar), double(start), double(end), double(bone)});
  return 0;
}
int CkCalculateFrames(int avatar, int start, int end) {
  Record("CkCalculateFrames", {double(avatar), double(start), double(end)});
  return 0;
}
// The scripted answer goes out through flag, while the return value stays 0.
int CkGetContactStatus(int avatar, int frame, int bone, int* flag) {
  Record("CkGetContactStatus", {double(avatar), double(frame), double(bone)});
  *flag = IntAnswer("CkGetContactStatus", 0);
  return 0;
}

// Outputs
void CkEnableBvhDataBoardcast(int flag) {
  Record("CkEnableBvhDataBoardcast", {double(flag)});
  // Stored after Record, so a hook on this call still sees the old state of the switch.
  ckdouble::SetSwitch(ckdouble::kBvhSwitch, flag);
}
void CkEnableCalculationDataBoardcast(int flag) {
  Record("CkEnableCalculationDataBoardcast", {double(flag)});
  ckdouble::SetSwitch(ckdouble::kCalculationSwitch, flag);
}
void CkEnableBodyCenterMassDataBoardcast(int flag) {
  Record("CkEnableBodyCenterMassDataBoardcast", {double(flag)});
  ckdouble::SetSwitch(ckdouble::kCenterOfMassSwitch, flag);
}
void CkEnableActionRecognition(int flag) {
  Record("CkEnableActionRecognition", {double(flag)});
  ckdouble::SetSwitch(ckdouble::kActionSwitch, flag);
}
void CkSetDataOutputFrequencyRatio(int ratio) {
  Record("CkSetDataOutputFrequencyRatio", {double(ratio)});
}
void CkSetCalculatedQuaternionDataType(int type) {
  Record("CkSetCalculatedQuaternionDataType", {double(type)});
}
void CkSetCalculatedAccelerationDataType(int type) {
  Record("CkSetCalculatedAccelerationDataType", {double(type)});
}
void CkSetCalculatedGyroDataType(int type) {
  Record("CkSetCalculatedGyroDataType", {double(type)});
}
void CkSetBvhDataFormat(int withDisplacement, int order) {
  Record("CkSetBvhDataFormat", {double(withDisplacement), double(order)});
}
void CkSetBvhDataWithReference(int flag) { Record("CkSetBvhDataWithReference", {double(flag)}); }
void CkCompatibleOldBvhHeaderStruct(int flag) {
  Record("CkCompatibleOldBvhHeaderStruct", {double(flag)});
}

// Callback registration
void CkRegisterBvhDataBoardcastHandle(void* user, BvhDataCallback callback) {
  // The log keeps 1 for a function and 0 for null, which tells registering from removing without
  // exposing the pointers.
  Record("CkRegisterBvhDataBoardcastHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().bvh, user, callback);
}
void CkRegisterCalculatedDataBoardcastHandle(void* user, CalculatedDataCallback callback) {
  Record("CkRegisterCalculatedDataBoardcastHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().calculation, user, callback);
}
void CkRegisterActionRecognitionStringDataBoardcastHandle(void* user,
                                                          ActionRecognitionCallback callback) {
  Record("CkRegisterActionRecognitionStringDataBoardcastHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().action, user, callback);
}
void CkRegisterBodyCenterMassCallback(void* user, BodyCenterMassCallback callback) {
  Record("CkRegisterBodyCenterMassCallback", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().centerOfMass, user, callback);
}
void CkRegisterCalibrationProgressHandle(void* user, CalibrationProgressCallback callback) {
  Record("CkRegisterCalibrationProgressHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().calibrationProgress, user, callback);
}
void CkRegisterPropDataCallbackHandle(void* user, PropDataCallback callback) {
  Record("CkRegisterPropDataCallbackHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().prop, user, callback);
}
void CkRegisterContactDataCallback(void* user, ContactDataCallback callback) {
  Record("CkRegisterContactDataCallback", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().contact, user, callback);
}
void CkRegisterRawFileLoadingProgressHandle(void* user, ProgressCallback callback) {
  Record("CkRegisterRawFileLoadingProgressHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().rawLoading, user, callback);
}
void CkRegisterRawDataPlayingProgressHandle(void* user, ProgressCallback callback) {
  Record("CkRegisterRawDataPlayingProgressHandle", {callback != nullptr ? 1.0 : 0.0});
  ckdouble::Register(state().rawPlaying, user, callback);
}

// Player
uint64_t CkCreateStageplay(void*) {
  Record("CkCreateStageplay");
  return 1;
}
void CkCloseStageplay(void) { Record("CkCloseStageplay"); }

// Exports
const char* CkExportBvhData(int avatar) {
  Record("CkExportBvhData", {double(avatar)});
  // The default is a short literal, distinct per kind of export, so a test can tell which one
  // supplied the text.
  return FileAnswer("CkExportBvhData", "bvh");
}
void CkStopExportBvhData(int avatar) { Record("CkStopExportBvhData", {double(avatar)}); }
const char* CkExportCalculationData(int avatar) {
  Record("CkExportCalculationData", {double(avatar)});
  return FileAnswer("CkExportCalculationData", "calc");
}
void CkStopExportCalculationData(int avatar) {
  Record("CkStopExportCalculationData", {double(avatar)});
}
const char* CkExportRawData(void) {
  Record("CkExportRawData");
  return FileAnswer("CkExportRawData", "raw");
}
void CkStopExportRawData(void) { Record("CkStopExportRawData"); }

// Raw recordings
const RawFileInfo* CkGetRawFileInfo(const char* path) {
  Record("CkGetRawFileInfo", {}, path);
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().rawFileInfo;
}
int CkOpenRawDataFile(const char* path) {
  Record("CkOpenRawDataFile", {}, path);
  return IntAnswer("CkOpenRawDataFile", 1);
}
void CkCloseRawDataFile(void) { Record("CkCloseRawDataFile"); }
int CkPreCalculateRawFile(int useFcd) {
  Record("CkPreCalculateRawFile", {double(useFcd)});
  return IntAnswer("CkPreCalculateRawFile", 100);
}
int CkRawDataPlayStart(void) {
  Record("CkRawDataPlayStart");
  return 0;
}
int CkRawDataPlayPause(void) {
  Record("CkRawDataPlayPause");
  return 0;
}
int CkRawDataPlayStop(void) {
  Record("CkRawDataPlayStop");
  return 0;
}
int CkRawDataPlaySetSpeed(float speed) {
  Record("CkRawDataPlaySetSpeed", {double(speed)});
  return 0;
}
// Only logged: CkRawDataPlayGetPlayingPosition returns its scripted answer, 0 by default, so a
// test that needs the position to move must script it.
int CkRawDataPlaySetPlayingPosition(int frame) {
  Record("CkRawDataPlaySetPlayingPosition", {double(frame)});
  return 0;
}
int CkRawDataPlayGetPlayingPosition(void) {
  Record("CkRawDataPlayGetPlayingPosition");
  return IntAnswer("CkRawDataPlayGetPlayingPosition", 0);
}
int CkRawDataPlayGetTotalFrames(void) {
  Record("CkRawDataPlayGetTotalFrames");
  return IntAnswer("CkRawDataPlayGetTotalFrames", 100);
}
int CkRawDataPlaySetToNext(void) {
  Record("CkRawDataPlaySetToNext");
  return 0;
}
int CkRawDataPlaySetToPrev(void) {
  Record("CkRawDataPlaySetToPrev");
  return 0;
}
int CkRawDataEnableReversePlay(int flag) {
  Record("CkRawDataEnableReversePlay", {double(flag)});
  return 0;
}

}  // extern "C"
