// Joint-sensor map files.
#include <QFile>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library_rig.h"
#include "support/temp_folder.h"
#include "tlcore/solver/join_sensor_map.h"

namespace {

using testsupport::TempFolder;
using tlcore::solver::JoinSensorMap;

struct JoinElement {
  std::string name;
  int tag = -1;
  std::string text;
};

// The count stays at -1 when the file has no JoinSensorMap element, which tells a missing element
// from a count of 0.
struct MapFile {
  std::string root, version;
  int count = -1;
  std::vector<JoinElement> joins;
};

// Reads the file with Qt alone, without JoinSensorMap::Load, so an error that Save and Load have
// in common cannot cancel itself out.
MapFile ReadBack(const std::string& path) {
  MapFile file;
  QFile device(QString::fromStdString(path));
  EXPECT_TRUE(device.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&device);
  // The loop ends at the end of the document or at malformed XML; hasError() below tells the two
  // apart.
  while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
    if (!xml.isStartElement()) continue;
    const std::string name = xml.name().toString().toStdString();
    // The first start element is taken as the root whatever its name, so the tests can check that
    // name.
    if (file.root.empty()) {
      file.root = name;
      file.version = xml.attributes().value("version").toString().toStdString();
    } else if (name == "JoinSensorMap") {
      file.count = xml.attributes().value("count").toInt();
    } else if (name == "Join") {
      JoinElement join;
      join.name = xml.attributes().value("name").toString().toStdString();
      join.tag = xml.attributes().value("tag").toInt();
      // Has to come after the attributes: readElementText moves the reader on to the end tag,
      // where they are no longer available.
      join.text = xml.readElementText().toStdString();
      file.joins.push_back(join);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return file;
}

void WriteText(const std::string& path, const std::string& text) {
  testsupport::writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(JoinSensorMapTest, TheDefaultHubMapSavesItsThirtyNineJointsInBoneOrder) {
  appsolvertest::LibraryRig rig(true);
  const std::string path = rig.folder.File("TamberJoinSensorMap.xml");
  ASSERT_TRUE(rig.core.GetJoinSensorMap(1)->Save(path));
  const std::string text = testsupport::readFileText(path);
  // Searching backwards from position 0 can match at the very start alone, so this is a "starts
  // with" test.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;

  const MapFile file = ReadBack(path);
  EXPECT_EQ(file.root, "TellurBoneSensorMap");
  EXPECT_EQ(file.version, "1.0");
  EXPECT_EQ(file.count, 39);
  ASSERT_EQ(file.joins.size(), 39u);
  EXPECT_EQ(file.joins[0].name, "Hips");
  EXPECT_EQ(file.joins[0].tag, 0);
  EXPECT_EQ(file.joins[0].text, "1");
  EXPECT_EQ(file.joins[1].name, "RightUpLeg");
  EXPECT_EQ(file.joins[1].text, "2");
  EXPECT_EQ(file.joins.back().name, "Props1");
  EXPECT_EQ(file.joins.back().tag, 161);
  // Strictly rising tags show both the bone order and that no bone is written twice.
  for (size_t i = 1; i < file.joins.size(); ++i)
    EXPECT_LT(file.joins[i - 1].tag, file.joins[i].tag);

  const JoinSensorMap loaded(path);
  EXPECT_EQ(loaded.GetBoneToSensor(), rig.core.GetJoinSensorMap(1)->GetBoneToSensor());
}

TEST(JoinSensorMapTest, AMapBuiltFromSensorToBoneSavesInBoneOrder) {
  TempFolder folder("join-map");
  JoinSensorMap map;
  // The pairs are sensor to bone, and the other direction is left empty, so Save has to derive it.
  // Sorted by bone this gives tags 3, 7 and 12 with the texts 2, 3 and 1.
  map.GetSensorToBone() = {{1, 12}, {2, 3}, {3, 7}};
  ASSERT_TRUE(map.Save(folder.File("map.xml")));
  const MapFile file = ReadBack(folder.File("map.xml"));
  ASSERT_EQ(file.joins.size(), 3u);
  EXPECT_EQ(file.count, 3);
  EXPECT_EQ(file.joins[0].tag, 3);
  EXPECT_EQ(file.joins[0].text, "2");
  EXPECT_EQ(file.joins[1].tag, 7);
  EXPECT_EQ(file.joins[2].tag, 12);
}

// The tag is the bone and becomes the key; the text is the sensor. A text of 300 keeps its low 8
// bits, 300 - 256 = 44, and a missing tag or text counts as 0.
TEST(JoinSensorMapTest, LoadingReadsEveryJoinElementWherever) {
  const struct {
    const char* what;
    const char* xml;
    JoinSensorMap::BoneToSensor expected;
  } cases[] = {
      {"a plain entry",
       "<TellurBoneSensorMap><JoinSensorMap count=\"1\">"
       "<Join name=\"LeftLeg\" tag=\"5\">37</Join></JoinSensorMap>"
       "</TellurBoneSensorMap>",
       {{5, 37}}},
      {"ids are cut to 8 bits", "<M><Join tag=\"5\">300</Join></M>", {{5, 44}}},
      {"the later entry of a bone wins",
       "<M><Join tag=\"2\">7</Join><Join tag=\"2\">9</Join></M>",
       {{2, 9}}},
      {"a foreign root", "<Other version=\"9\"><x><Join tag=\"1\">2</Join></x></Other>", {{1, 2}}},
      {"no tag, no text", "<M><Join>4</Join><Join tag=\"3\"/></M>", {{0, 4}, {3, 0}}},
      {"no Join element", "<TellurBoneSensorMap/>", {}},
      {"reading stops at an error",
       "<M><Join tag=\"1\">2</Join><Join tag=\"4\" <Join tag=\"6\">7</Join></M>",
       {{1, 2}}},
  };
  TempFolder folder("join-map");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("map.xml");
    WriteText(path, c.xml);
    JoinSensorMap map;
    // Load returns true even for the malformed case and keeps the entries read before the error.
    // The missing file below is what makes it return false.
    EXPECT_TRUE(map.Load(path));
    EXPECT_EQ(map.GetBoneToSensor(), c.expected);
    // Loading fills one direction; the reverse map stays empty until UpdateSensorToBone is called.
    EXPECT_TRUE(map.GetSensorToBone().empty());
  }
  JoinSensorMap missing;
  EXPECT_FALSE(missing.Load(folder.File("missing.xml")));
}

TEST(JoinSensorMapTest, SavingReportsAFileItCannotWriteAndReplacesAnOldOne) {
  TempFolder folder("join-map");
  const JoinSensorMap map(JoinSensorMap::BoneToSensor{{0, 1}});
  // Save does not create the missing folder; it reports failure.
  EXPECT_FALSE(JoinSensorMap(map).Save(folder.File("missing-folder/map.xml")));
  const std::string path = folder.File("map.xml");
  // The old file holds another bone, so its entry 4 to 5 would show up below if Save merged
  // instead of replacing.
  WriteText(path, "<M><Join tag=\"4\">5</Join></M>");
  ASSERT_TRUE(JoinSensorMap(map).Save(path));
  EXPECT_EQ(JoinSensorMap(path).GetBoneToSensor(), map.GetBoneToSensor());
}

TEST(JoinSensorMapTest, DirectionsAreDerivedOnDemand) {
  JoinSensorMap map(JoinSensorMap::BoneToSensor{{0, 1}, {18, 17}});
  // Writing to one map leaves the other alone. The update then rebuilds from the bone map, so this
  // stray 4 gives way to bone 0.
  map.GetSensorToBone()[1] = 4;
  map.UpdateSensorToBone();
  EXPECT_EQ(map.GetSensorToBone(), (JoinSensorMap::SensorToBone{{1, 0}, {17, 18}}));
  // The same the other way round: the new pair, sensor 30 on bone 9, reaches the bone map once
  // UpdateBoneToSensor has run.
  map.GetSensorToBone()[30] = 9;
  map.UpdateBoneToSensor();
  EXPECT_EQ(map.GetBoneToSensor(), (JoinSensorMap::BoneToSensor{{0, 1}, {9, 30}, {18, 17}}));
}

}  // namespace
