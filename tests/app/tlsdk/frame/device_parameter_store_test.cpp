/*
 * Checks a store that keeps parameters as text in XML files, named after the device or placed
 * beside a recording. beginRead or beginWrite picks an actor and fills a map from its file;
 * getters and setters work on that map, and endWrite puts it on disk. Tests write raw files, go
 * through such a round and compare the bytes that result. They also cover older versions, broken
 * files and a folder that refuses writes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <list>

#include <gtest/gtest.h>

#include "host_frame.h"
#include "tlsdk/device_parameter_store.h"

namespace {

using hosttest::readAll;
using tlsdk::DeviceParameterStore;
using tlsdk::ParameterActor;
using Source = ParameterActor::Source;

ParameterActor deviceActor(int family, const QByteArray& serial, int mode, int index = 0) {
  ParameterActor actor;
  actor.avatarIndex = index;
  actor.deviceFamily = family;
  actor.hubSerial = serial;
  actor.combinationMode = mode;
  return actor;
}

ParameterActor recordingActor(const QString& recording, int index) {
  ParameterActor actor;
  actor.source = Source::kRecording;
  actor.avatarIndex = index;
  actor.recordingPath = recording;
  return actor;
}

const ParameterActor kProSuit = deviceActor(2, "KCH01000042", 2);

// A folder that refuses new files, also to a process that may ignore permissions (root): its mode
// loses every write bit and, when that is not enough, it is marked immutable. Undone on
// destruction.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : path_(path) {
    ::chmod(path_.toLocal8Bit().constData(), 0555);
    // Clearing the write bits does not stop root, so the folder is tried for real and the
    // immutable flag is used just when a file could still be made. Setting that flag needs
    // privilege and support from the file system; if it fails, effective() is false and the test
    // is skipped.
    if (!refusesFiles()) immutable_ = setImmutable(true);
    effective_ = refusesFiles();
  }
  ~ReadOnlyFolder() {
    // The immutable flag goes first: while it is set, the kernel refuses the change of mode, and
    // the temporary directory could not be removed.
    if (immutable_) setImmutable(false);
    ::chmod(path_.toLocal8Bit().constData(), 0755);
  }
  bool effective() const { return effective_; }

 private:
  // Creates a file instead of looking at the mode bits, which do not tell what root may do or
  // whether the immutable flag is set. A successful probe is deleted so that later file counts
  // hold.
  bool refusesFiles() const {
    QFile probe(QDir(path_).filePath("probe"));
    if (!probe.open(QIODevice::WriteOnly)) return true;
    probe.remove();
    return false;
  }
  bool setImmutable(bool on) const {
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read before they are written, so that the folder's other flags are kept.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  QString path_;
  bool immutable_ = false;
  bool effective_ = false;
};

class DeviceParameters : public testing::Test {
 protected:
  QString folder() const { return dir.filePath("DevParams"); }
  QString write(const QString& name, const QByteArray& content) {
    return hosttest::makeFile(QDir(folder()), name, content);
  }

  QTemporaryDir dir;
  // Built from dir, so dir has to be declared before it.
  DeviceParameterStore store{dir.filePath("DevParams")};
};

// The family picks the prefix: 1 gives kinode, 2 gives kinode_pro, and 0 gives the legacy name
// made from the avatar index without the serial. Mode 5 has no word of its own, hence the double
// underscore. Serial bytes other than letters, digits, hyphen and underscore are percent-encoded,
// so a slash becomes %2F and a dot %2E. The serial with a zero byte is given its length, 5, since
// it would otherwise end at that byte.
TEST_F(DeviceParameters, FileNamesFollowTheDeviceAndItsBodyConfiguration) {
  const struct {
    ParameterActor actor;
    QString name;
  } cases[] = {
      {deviceActor(1, "CKH01000007", 2), "kinode_CKH01000007_fullbody_param.xml"},
      {deviceActor(1, "CKH01000007", 1), "kinode_CKH01000007_upperbody_param.xml"},
      {deviceActor(2, "KCH01000042", 0), "kinode_pro_KCH01000042_leftarm_param.xml"},
      {deviceActor(2, "KCH01000042", 3), "kinode_pro_KCH01000042_lowerbody_param.xml"},
      {deviceActor(2, "KCH01000042", 4), "kinode_pro_KCH01000042_rightarm_param.xml"},
      {deviceActor(2, "KCH01000042", 5), "kinode_pro_KCH01000042__param.xml"},
      {deviceActor(2, "", 2), "kinode_pro__fullbody_param.xml"},
      {deviceActor(0, "ignored", 2, 1), "legacy_1_param.xml"},
      {deviceActor(3, "KCH01000042", 2), "_param.xml"},
      {deviceActor(2, "KC/../-1_x", 2), "kinode_pro_KC%2F%2E%2E%2F-1_x_fullbody_param.xml"},
      {deviceActor(2, QByteArray("A\x00\xff\\ ", 5), 2),
       "kinode_pro_A%00%FF%5C%20_fullbody_param.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceParameterStore::fileName(c.actor), c.name) << c.name.toStdString();
    const QFileInfo file(store.filePath(c.actor));
    EXPECT_EQ(file.absolutePath(), QDir(folder()).absolutePath()) << c.name.toStdString();
  }
  // A recording's parameters lie beside it: the extension is replaced by .xml and the store's
  // folder plays no part.
  EXPECT_EQ(store.filePath(recordingActor("/takes/walk.raw", 0)), "/takes/walk.xml");
  EXPECT_EQ(store.filePath(recordingActor("", 0)), QString()) << "no recording, no file";
}

TEST_F(DeviceParameters, ASerialWithASlashStaysInTheFolder) {
  const ParameterActor actor = deviceActor(2, "../../x/", 2);
  store.beginWrite(actor);
  store.setInt("Yaw", 3);
  store.endWrite();
  const QStringList files = QDir(folder()).entryList(QDir::Files);
  EXPECT_EQ(files, QStringList{"kinode_pro_%2E%2E%2F%2E%2E%2Fx%2F_fullbody_param.xml"});
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}

// Values are kept as text and parsed when read. A getter returns whether the key exists, not
// whether its text fits: abc reads as 0 and as false, with a true result. Of the texts here 1
// alone is true as a boolean, so 2 is false as a boolean but 2 as an integer.
TEST_F(DeviceParameters, TextsAndTheirReadings) {
  store.beginWrite(kProSuit);
  store.setBool("on", true);
  store.setBool("off", false);
  store.setString("two", "2");
  store.setDouble("double", 0.123456789);
  store.setFloat("float", 25.0f);
  store.setInt("int", -7);
  store.setString("word", "abc");
  store.setString("tenth", "0.1");
  EXPECT_EQ(store.values().value("double"), "0.123457");
  EXPECT_EQ(store.values().value("float"), "25");
  EXPECT_EQ(store.values().value("on"), "1");
  EXPECT_EQ(store.values().value("off"), "0");

  const struct {
    const char* key;
    bool boolean;
    int integer;
  } cases[] = {{"on", true, 1},
               {"off", false, 0},
               {"two", false, 2},
               {"word", false, 0},
               {"int", false, -7}};
  for (const auto& c : cases) {
    bool boolean = !c.boolean;
    int integer = 99;
    EXPECT_TRUE(store.getBool(c.key, &boolean)) << c.key;
    EXPECT_EQ(boolean, c.boolean) << c.key;
    EXPECT_TRUE(store.getInt(c.key, &integer)) << c.key;
    EXPECT_EQ(integer, c.integer) << c.key;
  }
  double precise = 0;
  EXPECT_TRUE(store.getDouble("tenth", &precise));
  // Parsed as float and widened, 0.1 is about 0.1000000015, which differs from the double 0.1.
  EXPECT_EQ(precise, static_cast<double>(0.1f)) << "read at single precision";
  float single = 0;
  EXPECT_TRUE(store.getFloat("tenth", &single));
  EXPECT_EQ(single, 0.1f);
  EXPECT_TRUE(store.getFloat("word", &single));
  EXPECT_EQ(single, 0.0f);
  // Beyond the range of float, about 3.4e38, the result is infinity and the getter still returns
  // true.
  store.setString("huge", "1e300");
  EXPECT_TRUE(store.getFloat("huge", &single));
  EXPECT_TRUE(std::isinf(single));

  QString text = "kept";
  EXPECT_FALSE(store.getString("Word", &text)) << "keys compare case-sensitively";
  EXPECT_EQ(text, "kept");
  store.endWrite();
}

TEST_F(DeviceParameters, AnActorWithoutAFileReadsAnEmptyMap) {
  store.beginWrite(kProSuit);
  store.setInt("GlobalRot", 4);
  store.endWrite();
  store.beginRead(kProSuit);
  int value = 0;
  EXPECT_TRUE(store.getInt("GlobalRot", &value));
  EXPECT_EQ(value, 4);
  store.endRead();

  // This beginRead must drop the values of the one before, or GlobalRot would still read 4.
  store.beginRead(deviceActor(2, "KCH01000099", 2));
  value = -1;
  EXPECT_FALSE(store.getInt("GlobalRot", &value));
  EXPECT_EQ(value, -1) << "the default stays";
  EXPECT_TRUE(store.values().isEmpty());
  store.endRead();
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1) << "reading creates no file";
}

// beginWrite loads the first actor, so its Yaw survives beside the new Roll. endWrite then removes
// that element and appends a new one with the actor's own index: 3 disappears, 4 moves up and 0
// follows. Parameters come out sorted by key, and the whole document is written anew, which
// changes its quotes and indentation.
TEST_F(DeviceParameters, EndWriteReplacesTheFirstActorAndKeepsTheRest) {
  const QString path = write(DeviceParameterStore::fileName(kProSuit),
                             "<?xml version=\"1.0\"?>\n"
                             "<parameters version=\"2.0\">\n"
                             " <actor index=\"3\"><param key=\"Yaw\">1</param></actor>\n"
                             " <actor index=\"4\"><param key=\"Yaw\">2</param></actor>\n"
                             "</parameters>\n");
  store.beginRead(kProSuit);
  EXPECT_EQ(store.values().value("Yaw"), "1") << "a device reads the first actor, any index";
  store.endRead();
  store.beginWrite(kProSuit);
  store.setString("Roll", "5");
  store.endWrite();
  EXPECT_EQ(readAll(path),
            "<?xml version='1.0'?>\n"
            "<parameters version=\"2.0\">\n"
            " <actor index=\"4\">\n"
            "  <param key=\"Yaw\">2</param>\n"
            " </actor>\n"
            " <actor index=\"0\">\n"
            "  <param key=\"Roll\">5</param>\n"
            "  <param key=\"Yaw\">1</param>\n"
            " </actor>\n"
            "</parameters>\n");
}

TEST_F(DeviceParameters, ExportWritesEveryActorBesideTheRecording) {
  const ParameterActor suitA = deviceActor(2, "KCH01000001", 2, 0);
  const ParameterActor suitB = deviceActor(2, "KCH01000002", 1, 1);
  for (const auto& [actor, key] : {std::pair{suitA, "hipH"}, std::pair{suitB, "acmm"}}) {
    store.beginWrite(actor);
    store.setString(key, "0.8");
    store.setString("Pitch", QString::number(actor.avatarIndex));
    store.endWrite();
  }
  const QString sidecar = dir.filePath("take.xml");
  store.exportTo({suitA, suitB}, sidecar);
  const QByteArray both =
      "<parameters version=\"2.0\">\n"
      " <actor index=\"0\">\n"
      "  <param key=\"Pitch\">0</param>\n"
      "  <param key=\"hipH\">0.8</param>\n"
      " </actor>\n"
      " <actor index=\"1\">\n"
      "  <param key=\"Pitch\">1</param>\n"
      "  <param key=\"acmm\">0.8</param>\n"
      " </actor>\n"
      "</parameters>\n";
  EXPECT_EQ(readAll(sidecar), both);

  store.beginWrite(suitA);
  store.setString("Pitch", "9");
  store.endWrite();
  // Exports suitA alone into the existing file: its element is taken out and appended again with
  // Pitch 9, while that of suitB stays. This is why index 1 now comes first.
  store.exportTo({suitA}, sidecar);
  EXPECT_EQ(readAll(sidecar),
            "<parameters version=\"2.0\">\n"
            " <actor index=\"1\">\n"
            "  <param key=\"Pitch\">1</param>\n"
            "  <param key=\"acmm\">0.8</param>\n"
            " </actor>\n"
            " <actor index=\"0\">\n"
            "  <param key=\"Pitch\">9</param>\n"
            "  <param key=\"hipH\">0.8</param>\n"
            " </actor>\n"
            "</parameters>\n");

  // The recording's actors read their own elements back, the last of an index winning.
  const QString recording = dir.filePath("take.raw");
  // The name take.raw leads to take.xml, the file exported above. Unlike a device, a recording's
  // actor is matched by index, so index 2 finds nothing.
  store.beginRead(recordingActor(recording, 1));
  EXPECT_EQ(store.values().value("acmm"), "0.8");
  store.endRead();
  store.beginRead(recordingActor(recording, 0));
  EXPECT_EQ(store.values().value("Pitch"), "9");
  store.endRead();
  store.beginRead(recordingActor(recording, 2));
  EXPECT_TRUE(store.values().isEmpty());
  store.endRead();
}

// The lower-case attribute wins when both are there, so version 1.0 beside Version 2.0 is not
// current. Such a file, or one without a version, gives no values here and is rewritten by the
// reading itself.
TEST_F(DeviceParameters, TheVersionIsReadFromVersionElseFromItsCapitalisedForm) {
  const struct {
    const char* root;
    bool current;
  } cases[] = {{R"(<parameters version="2.0">)", true},
               {R"(<parameters Version="2.0">)", true},
               {R"(<parameters version="1.0" Version="2.0">)", false},
               {R"(<parameters>)", false}};
  for (const auto& c : cases) {
    const QByteArray content =
        QByteArray(c.root) + R"(<actor index="0"><param key="Yaw">1</param></actor></parameters>)";
    write(DeviceParameterStore::fileName(kProSuit), content);
    store.beginRead(kProSuit);
    EXPECT_EQ(store.values().isEmpty(), !c.current) << c.root;
    store.endRead();
    EXPECT_EQ(readAll(store.filePath(kProSuit)) == content, c.current)
        << c.root << ": only another version is rewritten";
    // Clears any backup a case has left, so that the next one starts with the parameter file
    // alone.
    for (const QString& backup : QDir(folder()).entryList({"*.bak*"})) {
      QFile::remove(QDir(folder()).filePath(backup));
    }
  }
}

const QByteArray kOlderFile =
    "<Parameters>\n"
    " <Avatar Index=\"0\">\n"
    "  <Smooth><FeetDisp>4</FeetDisp><HipRot>2</HipRot></Smooth>\n"
    "  <hipH>0.8</hipH>\n"
    " </Avatar>\n"
    " <Other><x>1</x></Other>\n"
    "</Parameters>\n";

// Conversion flattens the groups: FeetDisp and HipRot lose their Smooth parent and become keys
// like hipH. Avatar becomes actor with the same index, and Other is dropped with its content.
const QByteArray kConvertedFile =
    "<parameters version=\"2.0\">\n"
    " <actor index=\"0\">\n"
    "  <param key=\"FeetDisp\">4</param>\n"
    "  <param key=\"HipRot\">2</param>\n"
    "  <param key=\"hipH\">0.8</param>\n"
    " </actor>\n"
    "</parameters>\n";

TEST_F(DeviceParameters, AnOlderFileIsConvertedInPlace) {
  const QString path = write(DeviceParameterStore::fileName(kProSuit), kOlderFile);
  store.beginRead(kProSuit);
  EXPECT_EQ(readAll(path), kConvertedFile);
  const QMap<QString, QString> expected{{"FeetDisp", "4"}, {"HipRot", "2"}, {"hipH", "0.8"}};
  EXPECT_EQ(store.values(), expected);
  store.endRead();
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1) << "an older file needs no copy";
}

// Broken XML and well-formed XML with a foreign root are treated alike: the old content goes to a
// backup name, and the store goes on with an empty document. Backup names are not reused: with
// .bak taken, the next is .bak2.
TEST_F(DeviceParameters, AFileThatIsNoParameterDocumentIsMovedAside) {
  const QString name = DeviceParameterStore::fileName(kProSuit);
  const QByteArray malformed = "<parameters version=\"2.0\"><actor index=\"0\">";
  const QByteArray foreign = "<settings><keep>this</keep></settings>";
  const QString path = write(name, malformed);
  store.beginRead(kProSuit);
  EXPECT_TRUE(store.values().isEmpty());
  store.endRead();
  EXPECT_EQ(readAll(path + ".bak"), malformed);
  EXPECT_EQ(readAll(path), "<parameters version=\"2.0\"/>\n");

  write(name, foreign);
  store.beginWrite(kProSuit);
  store.setInt("Yaw", 1);
  store.endWrite();
  EXPECT_EQ(readAll(path + ".bak"), malformed) << "an earlier copy is kept";
  EXPECT_EQ(readAll(path + ".bak2"), foreign);
  store.beginRead(kProSuit);
  EXPECT_EQ(store.values().value("Yaw"), "1");
  store.endRead();
}

TEST_F(DeviceParameters, AFolderThatCannotBeWrittenLeavesTheFilesAlone) {
  const QString older = write(DeviceParameterStore::fileName(kProSuit), kOlderFile);
  const ParameterActor other = deviceActor(2, "KCH01000002", 2);
  const QString malformed = write(DeviceParameterStore::fileName(other), "<parameters");
  // Made after both files, which could not be created later, and destroyed before the fixture
  // removes the directory.
  ReadOnlyFolder readOnly(folder());
  if (!readOnly.effective()) GTEST_SKIP() << "no folder can be made read-only here";

  store.beginRead(kProSuit);
  EXPECT_EQ(store.values().size(), 3) << "converted in memory";
  store.endRead();
  EXPECT_EQ(readAll(older), kOlderFile);

  // A folder that refuses new files does not by itself stop an existing one from being overwritten
  // in place, so the unchanged text shows that a failed write leaves the old file whole.
  store.beginWrite(kProSuit);
  store.setInt("Yaw", 2);
  store.endWrite();
  EXPECT_EQ(readAll(older), kOlderFile);

  // The broken file cannot be moved aside, so it is left as it is rather than replaced by the new
  // values.
  store.beginWrite(other);
  store.setInt("Yaw", 2);
  store.endWrite();
  EXPECT_EQ(readAll(malformed), "<parameters");
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2) << "no copy, no new file";
}

}  // namespace
