// The device layer's raw-export pair against the real library: it records before the equipments
// manager has been initialized, and the file it names is a raw recording the library reads back.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "library/library_rig.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/raw_file_info.h"

namespace {

using appsolvertest::LibraryRig;
using appsolvertest::SimulatedFullBodySuit;
using tlcore::comm::EquipmentsManager;
using tlcore::solver::BaseActor;

long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

TEST(RawExportRoadThroughTheLibrary, RecordsBeforeTheManagerStartsAndStopEndsTheFile) {
  LibraryRig rig;
  BaseActor* actor = rig.AddSuitActor();
  const int frames = static_cast<int>(SimulatedFullBodySuit().deviceFrames.size());

  // The equipments manager is never initialized in this program.
  const std::string path = EquipmentsManager::StartExportRawData();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(rig.folder.WithSlash(), 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".raw") << path;
  rig.Push(actor, 0, frames / 2);
  EquipmentsManager::StopExportRawData();

  const long size = FileSize(path);
  ASSERT_GT(size, 0);
  const tlcore::solver::RawFileInfo info(path);
  ASSERT_FALSE(info.IsNull());
  EXPECT_EQ(info.GetAvatarCount(), 1);
  EXPECT_GT(info.GetFrameCount(), 0);

  // Stopped: frames pushed afterwards stay out of the file.
  rig.Push(actor, frames / 2, frames - frames / 2);
  EXPECT_EQ(FileSize(path), size);
  EXPECT_EQ(tlcore::solver::RawFileInfo(path).GetFrameCount(), info.GetFrameCount());
}

}  // namespace
