// The solver layer over the real library, with a data folder of its own and raw recordings of
// simulated suits made through it.
#pragma once

#include <algorithm>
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

  // A device actor with a simulated suit's sensors, in full-body mode.
  ts::Actor* AddSuitActor(bool notify = false,
                          const SimulatedSuit& suit = SimulatedFullBodySuit()) {
    ts::Actor* actor = layer.actors.AddActor(new ts::Actor, notify);
    for (const SimulatedSuit::Binding& b : suit.bindings) {
      layer.actorSolver.BindSensor(b.bone, static_cast<std::uint8_t>(b.sensorId), actor);
    }
    layer.actorSolver.SetSensorCombinationMode(ts::CoreSolver::kFullBody, actor);
    return actor;
  }

  // Device frames first .. first + count - 1 of a simulated suit into the actor.
  void Push(ts::Actor* actor, int first, int count,
            const SimulatedSuit& suit = SimulatedFullBodySuit()) {
    for (int n = first; n < first + count; ++n) {
      const auto& frame = suit.deviceFrames.at(static_cast<std::size_t>(n));
      layer.actorSolver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
    }
  }

  // A raw recording of the whole simulated stream (one second, or the suit's) with that many
  // actors, the first two wearing suits (each its own, moving differently); the actors are removed
  // again. Its path.
  std::string Record(int actors, const SimulatedSuit& suit = SimulatedFullBodySuit()) {
    std::vector<ts::Actor*> added{AddSuitActor(false, suit)};
    if (actors > 1) added.push_back(AddSuitActor(false, simulatedSecondSuit()));
    for (int i = 2; i < actors; ++i) added.push_back(layer.actors.AddActor(new ts::Actor, false));
    const std::string path = ts::internal::OriginExporter().ExportRawData();
    std::size_t frames = suit.deviceFrames.size();
    if (actors > 1) frames = std::min(frames, simulatedSecondSuit().deviceFrames.size());
    for (int n = 0; n < static_cast<int>(frames); ++n) {
      Push(added[0], n, 1, suit);
      if (actors > 1) Push(added[1], n, 1, simulatedSecondSuit());
    }
    ts::internal::OriginExporter().StopExportRawData();
    for (auto it = added.rbegin(); it != added.rend(); ++it) layer.actors.RemoveActor(*it, false);
    return path;
  }

  testsupport::TempFolder folder{"app-solver-recording"};
  SolverLayer<> layer;
};

}  // namespace appsolvertest
