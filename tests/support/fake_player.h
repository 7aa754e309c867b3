// A player factory that records what the library's player bridge sends through the shim.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "stagelet/stageplay_factory.h"

namespace testsupport {

// The recording calls take the mutex, so they may come from another thread than the test's. A test
// that reads the public records while calls can still arrive must hold the mutex too, and must not
// call the recording methods meanwhile, because std::mutex is not recursive.
class FakePlayer : public tlcore::solver::stage_play::IStageplayFactory {
 public:
  using BVH_FRAME = Commora::BVH_FRAME;
  using BVH_POSITION = Commora::BVH_POSITION;
  using BVH_STICKCONTACT = Commora::BVH_STICKCONTACT;

  struct Frame {
    unsigned role = 0;
    std::vector<float> values;
  };
  struct Header {
    unsigned role = 0;
    std::string text;
  };

  // Set to false to make Create refuse; the attempt is recorded all the same.
  bool acceptCreate = true;

  bool Create(unsigned roles, unsigned flag, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex);
    createCalls.push_back({roles, flag});
    events.push_back("create");
    return acceptCreate;
  }
  void Destroy(unsigned, unsigned, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++destroyCalls;
    events.push_back("destroy");
  }
  void SetRolesNumber(unsigned count) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Role counts are kept apart and add no entry to events.
    roleCounts.push_back(count);
  }
  bool SetHeaderText(const char* text, unsigned role) override {
    std::lock_guard<std::mutex> lock(mutex);
    // The text is copied into a string, so it must not be null.
    headers.push_back({role, text});
    events.push_back("header");
    return true;
  }
  void FlushFrame(const BVH_FRAME* frame, unsigned role) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Copies count floats out of the frame, so the record does not depend on the caller's buffer
    // afterwards.
    frames.push_back({role, std::vector<float>(frame->data, frame->data + frame->count)});
    events.push_back("frame");
  }
  void LightenJoins(const int* joints, unsigned count, unsigned role) override {
    std::lock_guard<std::mutex> lock(mutex);
    lightenRole = role;
    // Each call replaces the previous list, as StickContact does, whereas frames and headers pile
    // up.
    lightened.assign(joints, joints + count);
    events.push_back("lighten");
  }
  void PutGravity(const BVH_POSITION* point, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex);
    gravity.push_back(*point);
    events.push_back("gravity");
  }
  bool SetHeader(const void*, unsigned) override { return false; }
  void StickContact(const BVH_STICKCONTACT* contacts, unsigned count, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex);
    sticks.assign(contacts, contacts + count);
    events.push_back("contacts");
  }

  std::mutex mutex;
  std::vector<std::pair<unsigned, unsigned>> createCalls;
  int destroyCalls = 0;
  std::vector<unsigned> roleCounts;
  std::vector<Header> headers;
  std::vector<Frame> frames;
  std::vector<int> lightened;
  unsigned lightenRole = 0;
  std::vector<BVH_POSITION> gravity;
  std::vector<BVH_STICKCONTACT> sticks;
  // Gives the order across different kinds of calls, which the separate lists cannot show.
  std::vector<std::string> events;
};

}  // namespace testsupport
