/*
 * Checks how TLSettings maps module values onto a QSettings store: where they are kept, how they
 * convert on reading, and what happens to the output when a key is absent. The fixture's tests
 * write through TLSettings and look into a temporary INI file; the last test uses the
 * application's own store to see what a reset leaves.
 */
#include <QSettings>
#include <QTemporaryDir>

#include <list>

#include <gtest/gtest.h>

#include "host/tellur_application.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/tl_settings.h"

namespace {

using hosttest::HostFrame;
using tlsdk::TLSettings;

// A store of the test's own, as the application's store keeps module values: under "Modules/".
class ModuleSettings : public testing::Test {
 protected:
  // The order of these members matters: store takes its path from dir and settings points to
  // store. Destruction runs backwards, so the store is closed before its folder is removed.
  QTemporaryDir dir;
  QSettings store{dir.filePath("store.ini"), QSettings::IniFormat};
  TLSettings settings{&store};
};

TEST_F(ModuleSettings, ValuesLiveUnderModules) {
  settings.setInt("dataservermodule/port", 8012);
  EXPECT_EQ(store.value("Modules/dataservermodule/port").toInt(), 8012);
  settings.setString("key", "text");
  EXPECT_EQ(store.value("Modules/key").toString(), "text");
}

TEST_F(ModuleSettings, GettersConvertWhatIsStored) {
  settings.setInt("seven", 7);
  settings.setString("abc", "abc");
  settings.setString("twelve", "12");
  settings.setBool("on", true);
  const struct {
    const char* key;
    bool found;
    int value;
  } ints[] = {{"seven", true, 7}, {"abc", false, 0}, {"twelve", true, 12}, {"absent", false, -5}};
  // -5 marks an untouched output. An absent key leaves it alone, but "abc" is overwritten with 0
  // although getInt returns false, so callers must go by the result and not by the value.
  for (const auto& c : ints) {
    int out = -5;
    EXPECT_EQ(settings.getInt(c.key, &out), c.found) << c.key;
    EXPECT_EQ(out, c.value) << c.key;
  }
  QString text = "untouched";
  EXPECT_TRUE(settings.getString("seven", &text));
  EXPECT_EQ(text, "7");
  text = "untouched";
  EXPECT_FALSE(settings.getString("absent", &text));
  EXPECT_EQ(text, "untouched");
  bool flag = false;
  EXPECT_TRUE(settings.getBool("on", &flag));
  EXPECT_TRUE(flag);
  flag = true;
  EXPECT_FALSE(settings.getBool("absent", &flag));
  EXPECT_TRUE(flag);
}

TEST_F(ModuleSettings, StringListsReplaceTheOutput) {
  const struct { std::list<QString> stored; } cases[] = {{{"a", "b", "c"}}, {{"only"}}, {{}}};
  for (const auto& c : cases) {
    settings.setStringList("list", c.stored);
    // Writes pending values to the INI file before a second QSettings opens it by name.
    store.sync();
    QSettings reread(store.fileName(), QSettings::IniFormat);
    TLSettings fresh(&reread);
    // Filled beforehand to show that the list is replaced, not appended to. A stored empty list
    // counts as found and empties it, unlike an absent key.
    std::list<QString> out{"old", "values"};
    EXPECT_TRUE(fresh.getStringList("list", &out));
    EXPECT_EQ(out, c.stored);
  }
  std::list<QString> out{"kept"};
  EXPECT_FALSE(settings.getStringList("absent", &out));
  EXPECT_EQ(out, std::list<QString>{"kept"});
}

TEST(ModuleSettingsInTheApplication, SurviveTheResetOfSettings) {
  HostFrame frame;
  TLSettings settings(frame.app()->settings());
  settings.setInt("dataservermodule/port", 8012);
  // The counterpart: this key must vanish, which proves that the reset really cleared the store
  // around the module's value.
  frame.app()->settings()->setValue("Settings/General/EnableWifi", false);
  frame.app()->ResetSettings();
  int port = 0;
  EXPECT_TRUE(settings.getInt("dataservermodule/port", &port));
  EXPECT_EQ(port, 8012);
  EXPECT_FALSE(frame.app()->settings()->contains("Settings/General/EnableWifi"));
}

}  // namespace
