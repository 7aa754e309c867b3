/*
 * Keeps one last-error record for the whole process, shared by its threads, so a later failure in
 * one thread replaces an earlier one from another. Both setLastError overloads end in store, which
 * saves the library code with a system code and builds the text from the table of messages. The
 * getters then hand back those parts. A caller that wants the outcome of one operation calls
 * clearLastError first, since success does not reset the record.
 */
#include "ck/base/last_error.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace ck {
namespace {

struct ErrorRow {
  int code;
  const char* message;
};

// Searched from the first row; the texts are the library's published messages, kept verbatim.
constexpr ErrorRow kErrorTable[] = {
    {0, "No Error."},
    {1, "Init failed."},
    {2, "Load raw data failed. Too many avatar count."},
    {3, "Allocate memory failed."},
    {4, "Buffer is full."},
    {5, "Failed to start thread."},
    {6, "Calibration data file is not exist."},
    {7, "Open file failed."},
    {8, "Unknown rotateOrder."},
    {9, "Constact edit file format error."},
    {10, "Rewind file failed."},
    {11, "Loading file failed: No enough memory."},
    {12, "Fbx format check error."},
    {13, "Fbx format check error."},
    {14, "Raw data version: No version information."},
    {15, "Failed to enter time critical mode."},
    {16, "Not a calibration data file."},
    {17, "Unable to retrieve data descriptions."},
    {18, "Unknown data type."},
    {19, "Open fcd file failed."},
    {20, "Index is out of range."},
    {21, "Incorrect bone index."},
    {22, "You can not set to unknown type."},
    {23, "Function is not implemented."},
    {24, "'AppDataFolder' or 'WorkingFolder' paramenter is illegal."},
    {25, "Buffer is too small."},
    {26, "Invalid pointer."},
    {27, "Can not be less than or equal to 0."},
    {28, "Warning: The defalut forlder of application directory will be used."},
    {29, "Out of range."},
    {30, "Running mode is error."},
    {31, "Raw file is not exist or open raw file failed."},
    {32, "Parameters is NULL or 0."},
    {100, "CreateStageplay FAILED."},
    {101, "Calculate frame count error."},
    {102, "Is not a raw data file."},
    {103, "No data in raw data file."},
    {104, "Read data error."},
    {105, "Load raw data failed. Too many avatar count."},
    {106, "Play raw data failed."},
    {107, "Open raw file failed: wrong frame count."},
    {108, "Runing Mode failed."},
    {109, "Pre-loading failed: Raw data is empty."},
    {200, "Unable to connect to server. Host not present."},
    {201, "Unable to connect to server."},
    {202, "error un-initting Client."},
    {203, "error re-initting Client."},
    {300,
     "The current sensor binding is not comfortable with the specified sensor combination mode."},
    {301, "Unsupported mode."},
    {302, "No sensor binded."},
    {303, "The sensor is not bound with any bone."},
    {304, "Sensor Id is out of range. The range of sensor Id is 1~255."},
    {400, "The bone index is out of range."},
    {401, "Bone length should be large than 0."},
    {402, "Bone index of BVH output sequence error."},
    {403, "The refered parent node is not exist in bone system."},
    {404, "Not support the bone, bone length is the default value of 0"},
    {500, "Avatar index error."},
    {501, "No avatar to deal with this data."},
    {502, "The sensor is not beyond the avatar."},
    {503, "Avatar name is too long"},
    {504, "Bone index error."},
    {600, "Bone index error."},
    {601, "The current sensor binding mod is not support the refered calibration pose."},
    {700,
     "Eable constraint edit failed: Constraint editing callback handle not set.\nPlease set handle "
     "befor enable constraint edit function."},
    {701, "Wrong frame index."},
    {702, "Wrong level specified. The max level is 10."},
    {703, "The start frame index should be less than end frame index."},
    {704, "Constraint editing is not allowed in realtime mode."},
    {705, "Constraint editing is not allowed in Arm Mode or Upper Body Mode."},
    {800, "This function is currently not supported in this version."},
};
// Catches a row added or dropped by accident. It says nothing about the codes themselves, which
// must stay unique because the search stops at the first match.
static_assert(sizeof(kErrorTable) / sizeof(kErrorTable[0]) == 71, "the error table has 71 rows");

// The code, system code and text describe the same failure, so they are written together under the
// mutex. The initial values stand for no error, with an empty text.
struct LastErrorRecord {
  std::mutex mutex;
  int code = 0;
  std::uint32_t systemCode = 0;
  char message[512] = {};
};

LastErrorRecord& record() {
  // Never destroyed: exports may run during static destruction of a client.
  static LastErrorRecord* instance = new LastErrorRecord;
  // Initialisation of the function-local static is thread-safe, so threads that fail at the same
  // moment still share one record.
  return *instance;
}

}  // namespace

// Codes have gaps, for example from 32 to 100, so the table is searched by value and not indexed.
// A code without a row gets the fallback text, never null.
const char* errorTableMessage(int code) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.code == code) return row.message;
  }
  return "No this error information.";
}

// Leaves the text empty, whereas setLastError(0) would store "No Error." with code 0.
void clearLastError() {
  LastErrorRecord& r = record();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.code = 0;
  r.systemCode = 0;
  r.message[0] = '\0';
  // setLastError(int) picks up errno, so a stale value left here would be attached to the next
  // library error. errno is per thread, so only the calling thread's value is reset.
  errno = 0;
}

namespace {

// Returns the code it was given, so a caller can record a failure and return it in one statement.
// With code 7 and system code 2 the text becomes "Open file failed. System error code: 2"; with
// system code 0 the suffix stays empty.
int store(int code, std::uint32_t systemCode) {
  LastErrorRecord& r = record();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.code = code;
  r.systemCode = systemCode;
  char suffix[100] = "";
  if (systemCode != 0) {
    // The cast prints the code as signed, so 0xFFFFFFFF appears as -1. The longest suffix is well
    // under 100 bytes.
    std::snprintf(suffix, sizeof suffix, " System error code: %d", static_cast<int>(systemCode));
  }
  std::snprintf(r.message, sizeof r.message, "%s%s", errorTableMessage(code), suffix);
  return code;
}

}  // namespace

// errno is read while the argument is evaluated, before the lock or any formatting in store can
// change it. Call this straight after the failing system call.
int setLastError(int code) { return store(code, static_cast<std::uint32_t>(errno)); }

// An OK status leaves the previous error in place. Otherwise the system code comes from the
// status, not from errno, which may have changed since the failure.
int setLastError(const Status& status) {
  if (status.Ok()) return kErrNone;
  return store(status.Code(), status.SystemCode());
}

int lastErrorCode() {
  LastErrorRecord& r = record();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.code;
}

const char* lastErrorMessage() { return record().message; }

std::uint32_t lastSystemErrorCode() {
  LastErrorRecord& r = record();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.systemCode;
}

}  // namespace ck
