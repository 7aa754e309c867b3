// One BVH-to-FBX conversion through Assimp, on small BVH files the test writes: the written files
// read back in Assimp with every joint's channel (root translation included), keys spaced by the
// BVH's frame time and the rotations of Assimp's own import of the BVH; binary files keep a sound
// node structure; failures leave nothing at the target.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <string>

#include <gtest/gtest.h>

#include "export/fbx_binary_repair.h"
#include "export/vt_fbx_exporter.h"
#include "fixtures/fbx_walk.h"
#include "support/assimp_motion.h"

namespace {

using exporttest::walkFbxBinary;
using testsupport::degreesBetween;
using testsupport::readAssimpMotion;

// These texts are the format argument of Convert and also the parameter of the fixture, so both
// writers run through the same tests.
const char kBinary[] = "FBX binary (*.fbx)";
const char kAscii[] = "FBX ascii (*.fbx)";

// Two joints and an end site, three frames 1/120 s apart, the root moving and turning.
const char kSmallBvh[] =
    "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
    "\tCHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
    "\tJOINT Spine\n\t{\n\t\tOFFSET 0 10 0\n\t\tCHANNELS 3 Yrotation Xrotation Zrotation\n"
    "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 10 0\n\t\t}\n\t}\n}\n"
    "MOTION\nFrames: 3\nFrame Time: 0.008333\n"
    "0 90 0 0 0 0 10 0 0\n"
    "1 91 2 10 5 0 20 -5 3\n"
    "2 92 4 20 10 0 30 -10 6\n";

// A file that cannot be opened gives an empty string, just like an empty file. The callers expect
// particular content, so either case fails their checks.
std::string readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

class FbxConversion : public ::testing::TestWithParam<const char*> {
 protected:
  // A fatal failure here makes GoogleTest skip the test body. The local file closes at the end of
  // the function, so the BVH is completely on disk before a conversion reads it.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    bvh = folder.filePath("take.bvh");
    QFile file(bvh);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSmallBvh);
  }
  std::string path(const char* name) const { return folder.filePath(name).toStdString(); }

  // Every test gets its own folder, removed with the fixture, so no earlier output is in the way;
  // Convert refuses a target that exists.
  QTemporaryDir folder;
  QString bvh;
};

TEST_P(FbxConversion, ReadsBackWithEveryJointTheKeysAndTheRotationsOfTheBvh) {
  VTFbxExporter converter;
  ASSERT_TRUE(converter.Convert(bvh.toStdString(), path("take.fbx"), GetParam()))
      << converter.Error();
  const testsupport::AssimpMotion fbx = readAssimpMotion(path("take.fbx"));
  const testsupport::AssimpMotion source = readAssimpMotion(bvh.toStdString());
  ASSERT_EQ(fbx.error, "");
  ASSERT_EQ(source.error, "");
  // The end site under Spine has an offset but no channels, and must not appear as a third joint.
  EXPECT_EQ(fbx.joints, (std::vector<std::string>{"Hips", "Spine"}));
  ASSERT_EQ(fbx.frames, 3u);
  for (const std::string& joint : source.joints) {
    for (std::size_t f = 0; f < 3; ++f) {
      // Rotations are compared by the angle between them, because the same turn can be stored as
      // different numbers. A joint missing from the FBX makes at() throw, which fails the test.
      EXPECT_LT(degreesBetween(fbx.rotations.at(joint).at(f), source.rotations.at(joint).at(f)),
                0.1)
          << joint << " frame " << f;
    }
  }
  // The root's translation comes through, frame by frame.
  const auto& hips = fbx.positions.at("Hips");
  // The expected numbers are the root's first three columns in the BVH: frame 1 starts with 1 91 2
  // and frame 2 with 2 92 4, counting from frame 0.
  EXPECT_NEAR(hips.at(1).x, 1.0, 1e-4);
  EXPECT_NEAR(hips.at(2).y, 92.0, 1e-4);
  EXPECT_NEAR(hips.at(2).z, 4.0, 1e-4);

  // Keys one frame time apart, in seconds.
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path("take.fbx"), 0);
  ASSERT_NE(scene, nullptr);
  const aiAnimation* animation = scene->mAnimations[0];
  // Assimp leaves the tick rate at 0 when it is unknown; key times are then read as seconds, which
  // also avoids a division by zero. Key 2 is expected at 0.016666 s.
  const double ticks = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 1.0;
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    const aiNodeAnim* channel = animation->mChannels[c];
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
      EXPECT_NEAR(channel->mRotationKeys[k].mTime / ticks, 0.008333 * k, 1e-6);
    }
  }
  // The skinned skeleton mesh stays in the file.
  EXPECT_GE(scene->mNumMeshes, 1u);
  EXPECT_GT(scene->mMeshes[0]->mNumBones, 0u);
}

TEST_P(FbxConversion, WritesTheEncodingOfTheFormat) {
  VTFbxExporter converter;
  ASSERT_TRUE(converter.Convert(bvh.toStdString(), path("take.fbx"), GetParam()));
  const std::string bytes = readBytes(folder.filePath("take.fbx"));
  // The parameter is a char pointer, so it is wrapped in a string to compare the text and not the
  // address.
  if (std::string(GetParam()) == kBinary) {
    const exporttest::FbxWalk walk = walkFbxBinary(bytes);
    EXPECT_EQ(walk.fault, "");
    EXPECT_EQ(walk.version, 7500u);
    // Guards against a walk that meets no fault only because the file holds next to nothing.
    EXPECT_GT(walk.records, 50);
    // Each record, with or without children, has to close with a null record, so the two counts
    // must agree.
    EXPECT_EQ(walk.nullEnded, walk.records);
  } else {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(bytes.rfind("; FBX 7.5.0 project file", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothWriters, FbxConversion, ::testing::Values(kBinary, kAscii));

// ---- Failures: nothing at the target, the reason told ----

TEST(FbxConversionFailure, LeavesNothingAtTheTargetAndSaysWhy) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string notBvh = folder.filePath("broken.bvh").toStdString();
  {
    // The inner block closes the file, so its bytes are flushed before the converter opens it. The
    // two blocks below do the same.
    QFile file(QString::fromStdString(notBvh));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The braces are never closed and there is no motion section, so the import must fail even
    // though the file exists.
    file.write("HIERARCHY\nROOT Hips\n{\n");
  }
  const std::string good = folder.filePath("good.bvh").toStdString();
  {
    QFile file(QString::fromStdString(good));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSmallBvh);
  }
  const std::string existing = folder.filePath("there.fbx").toStdString();
  {
    QFile file(QString::fromStdString(existing));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
  }
  struct Case {
    const char* what;
    std::string source;
    std::string target;
    std::string format;
    std::string reason;
  };
  // Every case has a valid value for all but one of its inputs, so the reason in the error can be
  // tied to that input. The targets differ, so one case cannot leave a file that upsets another.
  const Case cases[] = {
      {"unreadable BVH", notBvh, folder.filePath("a.fbx").toStdString(), kBinary, "cannot be read"},
      {"missing BVH", folder.filePath("none.bvh").toStdString(),
       folder.filePath("b.fbx").toStdString(), kAscii, "cannot be read"},
      {"FBX 6.0", good, folder.filePath("c.fbx").toStdString(), "FBX 6.0 binary (*.fbx)",
       "not available"},
      {"encrypted", good, folder.filePath("d.fbx").toStdString(), "FBX encrypted (*.fbx)",
       "not available"},
      {"target appeared", good, existing, kBinary, "exists already"},
      {"folder missing", good, folder.filePath("no/such/e.fbx").toStdString(), kAscii,
       "cannot be written"},
  };
  for (const Case& c : cases) {
    // A new converter for each case, so the error text cannot be left over from the case before.
    VTFbxExporter converter;
    EXPECT_FALSE(converter.Convert(c.source, c.target, c.format)) << c.what;
    EXPECT_NE(converter.Error().find(c.reason), std::string::npos)
        << c.what << ": " << converter.Error();
    // The existing target is meant to stay, so it is left out of this check; its content is
    // compared after the loop to show that it was not overwritten.
    if (c.target != existing) {
      EXPECT_FALSE(QFile::exists(QString::fromStdString(c.target))) << c.what;
    }
  }
  EXPECT_EQ(readBytes(QString::fromStdString(existing)), "mine");
}

TEST(FbxFormats, WriterIndicesAndAvailability) {
  struct Case {
    const char* name;
    int index;
    bool available;
  };
  // An index says nothing about availability: the encrypted and 6.0 formats have their own index
  // but cannot be written, and the BVH name gives 0 just as binary FBX does. Callers must ask
  // IsAvailable as well.
  const Case cases[] = {
      {"FBX binary (*.fbx)", 0, true},     {"FBX ascii (*.fbx)", 1, true},
      {"FBX encrypted (*.fbx)", 2, false}, {"FBX 6.0 binary (*.fbx)", 3, false},
      {"FBX 6.0 ascii (*.fbx)", 4, false}, {"FBX 6.0 encrypted (*.fbx)", 5, false},
      {"Biovision BVH(*.bvh)", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VTFbxExporter::WriterIndex(c.name), c.index) << c.name;
    EXPECT_EQ(VTFbxExporter::IsAvailable(c.name), c.available) << c.name;
  }
}

// ---- The binary repair ----

// A record as the writer leaves it: end offset, counts, name, properties, children, no null
// record.
std::string record(std::size_t at, const std::string& name, const std::string& properties,
                   const std::string& children, std::size_t propertyCount = 1) {
  std::string head;
  // The end offset counts from the start of the file, so `at` must be the record's true position.
  // The head takes 25 bytes, three 8-byte numbers and one for the name's length: a record "A" at
  // 27 with nothing inside ends at 27 + 25 + 1 = 53.
  const std::uint64_t end = at + 25 + name.size() + properties.size() + children.size();
  for (std::uint64_t v : {end, static_cast<std::uint64_t>(propertyCount),
                          static_cast<std::uint64_t>(properties.size())}) {
    // Lowest byte first, as the binary format stores its numbers.
    for (int i = 0; i < 8; ++i) head.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  head.push_back(static_cast<char>(name.size()));
  return head + name + properties + children;
}

std::string header(std::uint32_t version) {
  // The text takes 20 bytes, the three marks bring it to 23 and the version to 27, which is why
  // the first record in these tests starts at 27. Version 7500 is written as 4C 1D 00 00.
  std::string h = "Kaydara FBX Binary  ";
  h.push_back('\0');
  h.push_back('\x1a');
  h.push_back('\0');
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((version >> (8 * i)) & 0xff));
  return h;
}

TEST(FbxBinaryRepair, EndsEveryNestedListAndKeepsTheContent) {
  // Top: A { B {} } then C, as the writer leaves them: no null records inside.
  const std::string propsA = "I\x01\x00\x00\x00";
  std::string file = header(7500);
  const std::size_t aAt = file.size();
  // B is built before A, which contains it, so its position is worked out in advance from A's
  // head, its one-letter name and its properties.
  const std::size_t bAt = aAt + 25 + 1 + propsA.size();
  const std::string b = record(bAt, "B", "C\x01", "");
  const std::string a = record(aAt, "A", propsA, b);
  file += a;
  file += record(file.size(), "C", "", "", 0);
  // A null record is a head of 25 zero bytes. This one ends the top-level list and is the only one
  // in the input; the footer comes after it.
  file += std::string(25, '\0');
  file += "footer";

  // The walker has to object to the unrepaired bytes, or its approval of the repaired ones would
  // prove nothing.
  EXPECT_NE(walkFbxBinary(file).fault, "");
  fbxbinary::Document document;
  std::string error;
  ASSERT_TRUE(fbxbinary::readFbxBinary(file, document, error)) << error;
  ASSERT_EQ(document.nodes.size(), 2u);
  EXPECT_EQ(document.nodes[0].name, "A");
  EXPECT_EQ(document.nodes[0].properties, propsA);
  ASSERT_EQ(document.nodes[0].children.size(), 1u);
  EXPECT_EQ(document.nodes[0].children[0].properties, "C\x01");
  EXPECT_EQ(document.footer, "footer");

  const std::string repaired = fbxbinary::writeFbxBinary(document);
  const exporttest::FbxWalk walk = walkFbxBinary(repaired);
  EXPECT_EQ(walk.fault, "");
  // A, B and C each gain a null record, although B and C have no children. The added bytes move
  // later records, so the walk also shows that the end offsets were recomputed.
  EXPECT_EQ(walk.records, 3);
  EXPECT_EQ(walk.nullEnded, 3);
  EXPECT_EQ(repaired.substr(repaired.size() - 6), "footer");
  // A repaired file reads the same and writes the same again.
  fbxbinary::Document again;
  ASSERT_TRUE(fbxbinary::readFbxBinary(repaired, again, error)) << error;
  EXPECT_EQ(fbxbinary::writeFbxBinary(again), repaired);
}

TEST(FbxBinaryRepair, RefusesWhatIsNotABinaryFbxOfVersion7500) {
  // The record claims to end at 27 + 25 + 1 + 2 = 55, but the file is cut to 54 bytes.
  std::string cut = header(7500) + record(27, "A", "xx", "");
  cut.resize(cut.size() - 1);
  std::string badOffset = header(7500) + record(27, "A", "", "") + std::string(25, '\0');
  // Byte 27 is the lowest byte of the record's end offset. The change turns 53 into 127, while the
  // file has only 78 bytes.
  badOffset[27] = '\x7f';  // an end offset past the file
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"text", "; FBX 7.5.0 project file\n", "not a binary FBX"},
      {"old version", header(7400) + std::string(25, '\0'), "not supported"},
      {"cut record", cut, "out of range"},
      {"offset past the end", badOffset, "out of range"},
      {"no top-level null record", header(7500) + record(27, "A", "", ""), "no null record"},
  };
  for (const auto& c : cases) {
    fbxbinary::Document document;
    std::string error;
    // Each input must be refused with its own reason, so a reader that rejects everything for one
    // cause would still fail.
    EXPECT_FALSE(fbxbinary::readFbxBinary(c.bytes, document, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
