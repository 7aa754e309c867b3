// The device layer's raw-export pair reaches the library only while the core solver runs it: the
// core solver opens the road when it starts the library and closes it before it ends it.
#include <memory>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/comm/manager/raw_export_provider.h"
#include "tlcore/solver/core_solver.h"

namespace {

using tlcore::comm::EquipmentsManager;
using tlcore::solver::CoreSolver;

TEST(RawExportRoad, RunsThroughTheLibraryFromTheCoreSolversStartUntilItsRelease) {
  ckdouble::FreshDouble fresh;
  ASSERT_EQ(tlcore::comm::getRawExportProvider(), nullptr);
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "");

  CoreSolver core;  // no Initialize: the library runs from here on
  ckdouble::SetFileAnswer("CkExportRawData", "/work/RawData_2024_1.raw");
  ckdouble::ClearCalls();
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "/work/RawData_2024_1.raw");
  EquipmentsManager::StopExportRawData();
  EXPECT_EQ(ckdouble::CallNames(),
            (std::vector<std::string>{"CkExportRawData", "CkStopExportRawData"}));

  // No name from the library comes back as no name.
  ckdouble::SetFileAnswer("CkExportRawData", "");
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "");

  core.Release();
  ckdouble::ClearCalls();
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "");
  EquipmentsManager::StopExportRawData();
  EXPECT_TRUE(ckdouble::Calls().empty());
}

TEST(RawExportRoad, ACoreSolverGoneWithoutReleaseLeavesNoRoadBehind) {
  ckdouble::FreshDouble fresh;
  auto core = std::make_unique<CoreSolver>();
  EXPECT_NE(tlcore::comm::getRawExportProvider(), nullptr);
  core.reset();
  EXPECT_EQ(tlcore::comm::getRawExportProvider(), nullptr);
  ckdouble::ClearCalls();
  EquipmentsManager::StopExportRawData();
  EXPECT_TRUE(ckdouble::Calls().empty());
}

}  // namespace
