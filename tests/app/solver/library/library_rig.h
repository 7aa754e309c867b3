// The solver layer started against the real library, in the application's order, with a data
// folder of its own; shut down in the application's order when the rig goes. The library's 3D
// player is made only when asked for: with it, every new avatar costs the player's header delay.
#pragma once

#include <string>

#include "CkLib.h"
#include "fixtures/simulated_suit.h"
#include "fixtures/test_classes.h"
#include "support/temp_folder.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/exporter_base.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"

namespace appsolvertest {

class LibraryRig {
 public:
  explicit LibraryRig(bool withPlayer = false) {
    if (withPlayer) core.Initialize();
    pipe.Initialize();
    core.SetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str());
  }
  ~LibraryRig() {
    pipe.Release();
    core.Release();
  }
  LibraryRig(const LibraryRig&) = delete;
  LibraryRig& operator=(const LibraryRig&) = delete;

  // A new actor with the simulated suit's sensors bound, in full-body mode.
  BaseActor* AddSuitActor() {
    BaseActor* actor = actors.AddActor(new BaseActor);
    for (const SimulatedSuit::Binding& b : SimulatedFullBodySuit().bindings) {
      solver.BindSensor(b.bone, static_cast<std::uint8_t>(b.sensorId), actor);
    }
    solver.SetSensorCombinationMode(2, actor);
    return actor;
  }

  // Device frames first .. first + count - 1 of the simulated suit into the actor.
  void Push(BaseActor* actor, int first, int count) {
    const auto& frames = SimulatedFullBodySuit().deviceFrames;
    for (int n = first; n < first + count; ++n) {
      const auto& frame = frames.at(static_cast<size_t>(n));
      solver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
    }
  }

  // Records the whole simulated stream of every listed actor into a raw recording; its path.
  std::string RecordRawFile() {
    tlcore::solver::ExporterBase exporter;
    const char* started = exporter.ExportRawData();
    const std::string path = started != nullptr ? started : "";
    const int frames = static_cast<int>(SimulatedFullBodySuit().deviceFrames.size());
    for (int n = 0; n < frames; ++n) {
      for (int a = 0; a < actors.GetActorCount(); ++a) Push(actors.GetActor(a), n, 1);
    }
    exporter.StopExportRawData();
    return path;
  }

  testsupport::TempFolder folder{"app-solver"};
  tlcore::solver::CoreSolver core;  // first: starts the library
  TestActors actors;
  TestActorSolver solver{&actors};
  tlcore::solver::OutputPipe pipe;
  tlcore::solver::OutputSettings settings;
};

}  // namespace appsolvertest
