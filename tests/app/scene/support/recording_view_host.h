// A stand-in for the 3D view host that records every call the scene widget makes, with its
// arguments, from any thread. Tests read the log on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scene/scene_view_host.h"

namespace scenetest {

struct HostCall {
  std::string name;
  std::int64_t actorId = -1;  // -1 when the call names no actor
  std::string text;           // joint name, actor name, id text or hierarchy text
  std::vector<float> values;  // flags, layout, point, colour or the frame's values
  Commora::FrameFormatAttribute format;
};

// What the fake shares with the test: the fake itself goes to the widget, which owns it.
struct HostLog {
  // Copies of the calls so far.
  std::vector<HostCall> Calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  std::vector<HostCall> CallsTo(const std::string& name) const {
    std::vector<HostCall> found;
    for (const HostCall& call : Calls()) {
      if (call.name == name) found.push_back(call);
    }
    return found;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const HostCall& call : Calls()) names.push_back(call.name);
    return names;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
  }
  void Add(HostCall call) {
    std::lock_guard<std::mutex> lock(mutex);
    if (onCall) onCall(call);
    calls.push_back(std::move(call));
  }

  mutable std::mutex mutex;  // guards calls and onCall's runs
  std::vector<HostCall> calls;
  bool initialises = true;                      // the result of InitalStageplayManager
  std::function<void(const HostCall&)> onCall;  // runs inside each call, under the mutex
};

class RecordingViewHost : public SceneViewHost {
 public:
  explicit RecordingViewHost(std::shared_ptr<HostLog> log) : log_(std::move(log)) {}

  bool InitalStageplayManager(QWidget*, const std::string& folder) override {
    Add("InitalStageplayManager", -1, folder);
    return log_->initialises;
  }
  void ReleaseIns() override { Add("ReleaseIns"); }
  bool RequireActorsCount(unsigned count) override {
    return Add("RequireActorsCount", -1, "", {static_cast<float>(count)});
  }
  bool BuildBvhHierarchy(const std::string& text, unsigned id, const std::string& name) override {
    HostCall call{"BuildBvhHierarchy", id, name, {}, {}};
    call.values.push_back(static_cast<float>(text.size()));
    log_->Add(std::move(call));
    return true;
  }
  bool RemoveActorById(unsigned id) override { return Add("RemoveActorById", id); }
  bool FlushFrame(Commora::BVH_FRAME frame, unsigned id,
                  const Commora::FrameFormatAttribute* format) override {
    HostCall call{"FlushFrame", id, "", {}, {}};
    if (frame.data != nullptr) call.values.assign(frame.data, frame.data + frame.count);
    if (format != nullptr) call.format = *format;
    log_->Add(std::move(call));
    return true;
  }
  // The id travels signed; noted as the actor id it stands for.
  bool PutGravity(const Commora::BVH_POSITION& point, int id) override {
    return Add("PutGravity", static_cast<std::uint32_t>(id), "", {point.x, point.y, point.z});
  }
  bool StickContact(const Commora::BVH_STICKCONTACT*, std::uint64_t count, unsigned id) override {
    return Add("StickContact", id, "", {static_cast<float>(count)});
  }
  bool LightenJoint(const int*, std::uint64_t count, unsigned id) override {
    return Add("LightenJoint", id, "", {static_cast<float>(count)});
  }
  bool ChangeActorName(unsigned id, const std::string& name) override {
    return Add("ChangeActorName", id, name);
  }
  bool ChangeContactColor(const std::string& joint,
                          const Commora::BVH_STICKCONTACT_COLOR& color) override {
    return Add(
        "ChangeContactColor", -1, joint,
        {color.unused[0], color.unused[1], color.unused[2], color.red, color.green, color.blue});
  }
  bool EnableRenderAndDataBufferFlush() override { return Add("EnableRenderAndDataBufferFlush"); }
  bool DisableRenderAndDataBufferFlush() override { return Add("DisableRenderAndDataBufferFlush"); }
  bool ChangeGroundVisible(bool on) override {
    return Add("ChangeGroundVisible", -1, "", {on ? 1.0f : 0.0f});
  }
  bool ChangeShaowVisible(bool on) override {
    return Add("ChangeShaowVisible", -1, "", {on ? 1.0f : 0.0f});
  }
  bool ChangeOriginMarkerVisible(bool on) override {
    return Add("ChangeOriginMarkerVisible", -1, "", {on ? 1.0f : 0.0f});
  }
  bool ChangeCenterOfMessVisible(bool on, const std::string& text) override {
    return Add("ChangeCenterOfMessVisible", -1, text, {on ? 1.0f : 0.0f});
  }
  bool ChangeViewLayout(Commora::ViewLayout layout) override {
    return Add("ChangeViewLayout", -1, "", {static_cast<float>(layout)});
  }
  bool setCameraTraceState(bool on, const std::string& id) override {
    return Add("setCameraTraceState", -1, id, {on ? 1.0f : 0.0f});
  }

 private:
  bool Add(const std::string& name, std::int64_t id = -1, const std::string& text = "",
           std::vector<float> values = {}) {
    log_->Add(HostCall{name, id, text, std::move(values), {}});
    return true;
  }

  std::shared_ptr<HostLog> log_;
};

}  // namespace scenetest
