// The solver layer over the real library, with a data folder of its own and raw recordings of the
// simulated suit made through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/simulated_suit.h"
#include "fixtures/solver_layer.h"
#include "support/temp_folder.h"
#include "tlcore/solver/origin_exporter.h"

namespace appsolvertest {

class RecordingRig {
 public:
  explicit RecordingRig(bool withPlayerFactory = false) : layer(withPlayerFactory) {
    layer.core.SetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str());
  }

  // A device actor with the simulated suit's sensors, in full-body mode.
  ts::Actor* AddSuitActor(bool notify = false) {
    ts::Actor* actor = layer.actors.AddActor(new ts::Actor, notify);
    for (const SimulatedSuit::Binding& b : SimulatedFullBodySuit().bindings) {
      layer.actorSolver.BindSensor(b.bone, static_cast<std::uint8_t>(b.sensorId), actor);
    }
    layer.actorSolver.SetSensorCombinationMode(ts::CoreSolver::kFullBody, actor);
    return actor;
  }

  // Device frames first .. first + count - 1 of the simulated suit into the actor.
  void Push(ts::Actor* actor, int first, int count) {
    const auto& frames = SimulatedFullBodySuit().deviceFrames;
    for (int n = first; n < first + count; ++n) {
      const auto& frame = frames.at(static_cast<std::size_t>(n));
      layer.actorSolver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
    }
  }

  // A raw recording of the whole simulated stream (one second, or the suit's) with that many
  // actors, the first one wearing the suit; the actors are removed again. Its path.
  std::string Record(int actors, const SimulatedSuit& suit = SimulatedFullBodySuit()) {
    std::vector<ts::Actor*> added{AddSuitActor()};
    for (int i = 1; i < actors; ++i) added.push_back(layer.actors.AddActor(new ts::Actor, false));
    const std::string path = ts::internal::OriginExporter().ExportRawData();
    for (const auto& frame : suit.deviceFrames) {
      layer.actorSolver.PushData(frame.data(), static_cast<int>(frame.size()), added.front());
    }
    ts::internal::OriginExporter().StopExportRawData();
    for (auto it = added.rbegin(); it != added.rend(); ++it) layer.actors.RemoveActor(*it, false);
    return path;
  }

  testsupport::TempFolder folder{"app-solver-recording"};
  SolverLayer<> layer;
};

}  // namespace appsolvertest
