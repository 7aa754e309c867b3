/*
 * Checks how a set of twelve body lengths is read from XML, saved, copied and converted for the
 * solver, and how a manager keeps a folder of such sets. Tests work in a temporary directory of
 * their own. Those with a manager lay out files or add sets, change them through the pointers the
 * manager hands out, then look at the folder or make a second manager to see what was stored. A
 * listener that logs events as text shows what is announced and in which order.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_frame.h"
#include "tlsdk/body_dimension.h"
#include "tlsdk/body_dimension_manager.h"

namespace {

using hosttest::readAll;
using tlsdk::BodyDimension;
using tlsdk::BodyDimensionManager;
using Values = BodyDimension::Values;

// Lengths that are not named keep their defaults; a key given twice takes its last value.
Values defaultsWith(std::initializer_list<std::pair<BodyDimension::Key, double>> changes) {
  Values values = BodyDimension::defaultValues();
  for (const auto& change : changes) values[change.first] = change.second;
  return values;
}

// Bodies does not exist until write() makes it, so tests that hand the path to a manager without
// calling write() also cover a folder that is missing at first.
class BodySets : public testing::Test {
 protected:
  QString bodies() const { return dir.filePath("Bodies"); }
  QString write(const QString& name, const QByteArray& content) {
    QDir().mkpath(bodies());
    return hosttest::makeFile(QDir(bodies()), name, content);
  }

  QTemporaryDir dir;
};

// Reading starts from the default set and overwrites what the file names, so a missing desc keeps
// its default while a desc without a usable length gives 0. With no body element the title stays
// Male170, but a body without a name attribute makes it empty. Results found before a syntax error
// are kept: in that case Body is 50 and the later Palm is not reached.
TEST_F(BodySets, ReadingAFileKeepsTheDefaultsOfWhatItLacks) {
  const struct {
    const char* what;
    QByteArray content;
    Values values;
    QString title;
  } cases[] = {
      {"only Head and Neck",
       R"(<body><desc name="Head" length="20"/><desc name="Neck" length="11.5"/></body>)",
       defaultsWith({{BodyDimension::kHead, 20}, {BodyDimension::kNeck, 11.5}}), ""},
      {"no body element", R"(<sizes><desc name="Head" length="20"/></sizes>)",
       defaultsWith({{BodyDimension::kHead, 20}}), "Male170"},
      {"keys compare case-sensitively", R"(<body name="A"><desc name="head" length="20"/></body>)",
       BodyDimension::defaultValues(), "A"},
      {"a length that is missing or no number reads 0",
       R"(<body name="B"><desc name="Palm"/><desc name="Upper arm" length="long"/></body>)",
       defaultsWith({{BodyDimension::kPalm, 0}, {BodyDimension::kUpperArm, 0}}), "B"},
      {"elements at any depth, others ignored",
       R"(<x><y><desc name="Foot length" length="1e1"/></y><z name="Q"/></x>)",
       defaultsWith({{BodyDimension::kFootLength, 10}}), "Male170"},
      {"what came before an error stays",
       R"(<body name="C"><desc name="Body" length="50"/><x a=></x><desc name="Palm" length="9"/>)",
       defaultsWith({{BodyDimension::kBody, 50}}), "C"},
      {"not XML at all", "\x01\x02 plain bytes", BodyDimension::defaultValues(), "Male170"},
  };
  for (const auto& c : cases) {
    // A set read straight from a path does not remember that path, as filePath() shows below; sets
    // loaded by a manager do.
    const BodyDimension set(write("set.xml", c.content));
    EXPECT_EQ(set.lengths(), c.values) << c.what;
    EXPECT_EQ(set.title(), c.title) << c.what;
    EXPECT_TRUE(set.filePath().isEmpty()) << c.what;
  }
  EXPECT_EQ(BodyDimension(dir.filePath("missing.xml")).lengths(), BodyDimension::defaultValues());
}

TEST_F(BodySets, TheDefaultSetsFileListsItsLengthsInBodyOrder) {
  const QString path = dir.filePath("Male170.xml");
  ASSERT_TRUE(BodyDimension().save(path));
  EXPECT_EQ(readAll(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<body name=\"Male170\">\n"
            "    <desc name=\"Head\" length=\"15.94\"/>\n"
            "    <desc name=\"Neck\" length=\"9.47\"/>\n"
            "    <desc name=\"Body\" length=\"55.84\"/>\n"
            "    <desc name=\"Shoulder width\" length=\"32\"/>\n"
            "    <desc name=\"Upper arm\" length=\"26.5\"/>\n"
            "    <desc name=\"Forearm\" length=\"26\"/>\n"
            "    <desc name=\"Palm\" length=\"17.5\"/>\n"
            "    <desc name=\"Hip width\" length=\"18.5\"/>\n"
            "    <desc name=\"Upper leg\" length=\"41.87\"/>\n"
            "    <desc name=\"Lower leg\" length=\"41.87\"/>\n"
            "    <desc name=\"Heel height\" length=\"7.69\"/>\n"
            "    <desc name=\"Foot length\" length=\"25\"/>\n"
            "</body>\n");
}

// Saving rounds, so a value may come back slightly different: 0.123456789 is stored and read as
// 0.123457, and 1234567 becomes 1.23457e+06, which is 1234570. Trailing zeros are dropped.
TEST_F(BodySets, ValuesAreWrittenWithSixSignificantDigits) {
  BodyDimension set;
  set.setTitle("Tall & \"odd\"");
  double* values = set.values();
  values[BodyDimension::kHead] = 0.123456789;
  values[BodyDimension::kNeck] = 1234567.0;
  values[BodyDimension::kPalm] = 25.0;
  const QString path = dir.filePath("tall.xml");
  ASSERT_TRUE(set.save(path));
  const QByteArray file = readAll(path);
  EXPECT_TRUE(file.contains(R"(name="Head" length="0.123457")")) << file.toStdString();
  EXPECT_TRUE(file.contains(R"(name="Neck" length="1.23457e+06")")) << file.toStdString();
  EXPECT_TRUE(file.contains(R"(name="Palm" length="25")")) << file.toStdString();
  const BodyDimension back(path);
  EXPECT_EQ(back.title(), "Tall & \"odd\"");
  EXPECT_DOUBLE_EQ(back.lengths()[BodyDimension::kHead], 0.123457);
  EXPECT_FALSE(BodyDimension().save(dir.filePath("no/such/folder/x.xml")));
}

TEST_F(BodySets, CopiesOwnTheirValues) {
  BodyDimension original;
  original.setTitle("Original");
  BodyDimension copy(original);
  copy.values()[BodyDimension::kHead] = 99;
  copy.setTitle("Copy");
  EXPECT_EQ(original.lengths(), BodyDimension::defaultValues());
  EXPECT_EQ(original.title(), "Original");
  EXPECT_EQ(copy.lengths()[BodyDimension::kHead], 99);
}

// The stored lengths are a hundred times the solver's: Head goes from 15.94 to 0.1594 and back.
// The way through float loses digits, so the values coming back are compared with a tolerance.
TEST_F(BodySets, SolverLengthsAreInBodyOrderInMetres) {
  const BodyDimension::SolverLengths lengths =
      BodyDimension::toSolverLengths(BodyDimension::defaultValues());
  const float expected[] = {0.1594f, 0.0947f, 0.5584f, 0.32f,   0.265f,  0.26f,
                            0.175f,  0.185f,  0.4187f, 0.4187f, 0.0769f, 0.25f};
  for (size_t i = 0; i < lengths.size(); ++i) EXPECT_FLOAT_EQ(lengths[i], expected[i]) << i;
  const Values back = BodyDimension::fromSolverLengths(lengths);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_NEAR(back[i], BodyDimension::defaultValues()[i], 1e-4) << i;
  }
}

// Writes every event it hears as "<event> <title>"; may unregister another listener on an event.
struct SetLog : BodyDimensionManager::IDelegate {
  explicit SetLog(BodyDimensionManager* manager) : manager(manager) {}
  void onBodyDimensionAdded(BodyDimension* set) override { heard("added", set); }
  void onBodyDimensionRemoved(BodyDimension* set) override {
    heard("removed", set);
    fileAtRemoval = QFile::exists(set->filePath());
  }
  void onBodyDimensionChanging(BodyDimension* set) override { heard("changing", set); }
  void onBodyDimensionChanged(BodyDimension* set) override { heard("changed", set); }
  // Logs first and unregisters second, so the event that removes another listener is itself
  // recorded. The title is copied at once, as the set may be gone when the log is checked.
  void heard(const char* event, BodyDimension* set) {
    events.push_back(std::string(event) + " " + set->title().toStdString());
    if (removeOnEvent) manager->removeDelegate(removeOnEvent);
  }

  BodyDimensionManager* manager;
  std::vector<std::string> events;
  BodyDimensionManager::IDelegate* removeOnEvent = nullptr;
  bool fileAtRemoval = false;
};

// The extension does not matter, so A.XML and the bare c are loaded too, while the hidden file,
// the directory and the link are passed over. If the link were followed, b would appear twice.
TEST_F(BodySets, TheManagerLoadsEveryVisibleRegularFileInNameOrder) {
  write("b.xml", R"(<body name="b"/>)");
  write("A.XML", R"(<body name="A"/>)");
  write("c", R"(<body name="c"/>)");
  write(".hidden.xml", R"(<body name="hidden"/>)");
  QDir(bodies()).mkdir("folder.xml");
  QFile::link(QDir(bodies()).filePath("b.xml"), QDir(bodies()).filePath("link.xml"));
  auto manager = std::make_unique<BodyDimensionManager>(bodies());
  std::vector<std::string> titles;
  for (BodyDimension* set : manager->bodyDimensions()) {
    titles.push_back(set->title().toStdString());
    EXPECT_TRUE(set->isManaged());
    EXPECT_TRUE(QFileInfo(set->filePath()).isAbsolute());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(manager->folder(), QDir(bodies()).absolutePath());
}

TEST_F(BodySets, NewSetsOfOneTitleTakeNumbersAfterTheExtension) {
  {
    BodyDimensionManager manager(bodies());
    manager.add(BodyDimension());
    // The returned pointer leads to the set the manager holds, so 17 goes there and not into the
    // temporary. It is set after add() and must still reach the file by the time the manager is
    // destroyed at the closing brace.
    manager.add(BodyDimension())->values()[BodyDimension::kHead] = 17;
  }
  EXPECT_TRUE(QFile::exists(QDir(bodies()).filePath("Male170.xml")));
  EXPECT_TRUE(QFile::exists(QDir(bodies()).filePath("Male170.xml2")));
  EXPECT_FALSE(QFile::exists(QDir(bodies()).filePath("Male1702.xml")));
  // Finds Male170.xml2 again because loading ignores extensions; in name order it comes after
  // Male170.xml.
  BodyDimensionManager again(bodies());
  const auto sets = again.bodyDimensions();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets.back()->lengths()[BodyDimension::kHead], 17) << "read back from Male170.xml2";
}

// The file name is the title with slashes, backslashes and colons turned into underscores and
// leading dots dropped: ../../evil becomes _.._evil. The title made of two dots leaves nothing, so
// its name falls back to Body.
TEST_F(BodySets, ATitleCannotLeadOutOfTheFolder) {
  const QString bodiesFolder = dir.filePath("a/b/Bodies");
  const struct {
    QString title;
    QString fileName;
  } cases[] = {
      {"../../evil", "_.._evil.xml"},
      {"/etc/passwd", "_etc_passwd.xml"},
      {"..", "Body.xml"},
      {".hidden", "hidden.xml"},
      {"C:\\temp\\x", "C__temp_x.xml"},
      {"Ärztin 160", "Ärztin 160.xml"},
  };
  {
    BodyDimensionManager manager(bodiesFolder);
    for (const auto& c : cases) {
      BodyDimension set;
      set.setTitle(c.title);
      manager.add(set);
    }
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("evil.xml")));
  EXPECT_FALSE(QFile::exists(dir.filePath("a/evil.xml")));
  EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"Bodies"});
  for (const auto& c : cases) {
    const QString path = QDir(bodiesFolder).filePath(c.fileName);
    ASSERT_TRUE(QFile::exists(path)) << c.fileName.toStdString();
    EXPECT_EQ(BodyDimension(path).title(), c.title) << "the title itself is kept";
  }
  BodyDimensionManager again(bodiesFolder);
  // Dropping the leading dot matters here as well: a file named .hidden.xml would be skipped on
  // loading.
  EXPECT_EQ(again.bodyDimensions().size(), std::size(cases)) << "every file is loaded again";
}

// On a held set, each call of values() announces a coming change, whether or not one follows, and
// markChanged() announces that it is done. Two calls therefore give two events.
TEST_F(BodySets, ListenersHearChangesOfHeldSetsOnly) {
  write("Loaded.xml", R"(<body name="Loaded"/>)");
  BodyDimensionManager manager(bodies());
  SetLog listener(&manager);
  ASSERT_TRUE(manager.addDelegate(&listener));
  EXPECT_FALSE(manager.addDelegate(&listener)) << "registered already";

  BodyDimension own;
  own.setTitle("Own");
  own.values();
  own.markChanged();
  EXPECT_TRUE(listener.events.empty()) << "a set of the caller's own tells nobody";
  EXPECT_FALSE(own.isManaged());

  BodyDimension* loaded = manager.bodyDimensions().front();
  loaded->values();
  loaded->values();
  loaded->markChanged();
  // The manager holds a set of its own made from the one given, so later changes must go through
  // the returned pointer to be announced.
  BodyDimension* added = manager.add(own);
  EXPECT_NE(added, &own);
  EXPECT_TRUE(added->isManaged());
  BodyDimension copyOfHeld(*added);
  EXPECT_FALSE(copyOfHeld.isManaged());
  copyOfHeld.values();
  EXPECT_EQ(listener.events, (std::vector<std::string>{"changing Loaded", "changing Loaded",
                                                       "changed Loaded", "added Own"}));
  // Being declared after the manager, the listener is destroyed first, so it is unregistered while
  // both are alive.
  manager.removeDelegate(&listener);
}

TEST_F(BodySets, RemoveDeletesOnlyTheFileTheSetWasLoadedFrom) {
  const QString loadedFile = write("Loaded.xml", R"(<body name="Loaded"/>)");
  BodyDimensionManager manager(bodies());
  SetLog listener(&manager);
  manager.addDelegate(&listener);
  BodyDimension* loaded = manager.bodyDimensions().front();

  // A copy of a loaded set is a new set: it takes no file of the other's.
  BodyDimension* copy = manager.add(*loaded);
  EXPECT_TRUE(copy->filePath().isEmpty());
  manager.remove(copy);
  EXPECT_TRUE(QFile::exists(loadedFile));

  BodyDimension stranger;
  stranger.setTitle("Stranger");
  manager.remove(&stranger);  // not held: nothing happens
  EXPECT_EQ(manager.bodyDimensions().size(), 1u);

  manager.remove(loaded);
  EXPECT_TRUE(listener.fileAtRemoval) << "listeners hear of it before the file goes";
  EXPECT_FALSE(QFile::exists(loadedFile));
  EXPECT_TRUE(manager.bodyDimensions().empty());
  // The first removal is that of the copy, which kept the title Loaded, and the second that of the
  // loaded set; the stranger leaves no event.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"added Loaded", "removed Loaded", "removed Loaded"}));
  manager.removeDelegate(&listener);
}

// Listeners hear in the order of registration. The first one gets the event and unregisters the
// second inside its callback, and the same round must then leave the second out. A round over a
// list copied beforehand would still call it, perhaps after its destruction.
TEST_F(BodySets, AListenerRemovedDuringARoundIsNotCalled) {
  BodyDimensionManager manager(bodies());
  SetLog first(&manager);
  auto second = std::make_unique<SetLog>(&manager);
  first.removeOnEvent = second.get();
  manager.addDelegate(&first);
  manager.addDelegate(second.get());
  manager.add(BodyDimension());
  EXPECT_EQ(first.events.size(), 1u);
  EXPECT_TRUE(second->events.empty());
  manager.removeDelegate(&first);
}

}  // namespace
