// The character manager: loading the avatar model and the label font from an execution directory,
// what the last error and the daily log say about it, the characterization switch and the props'
// listeners.
#include <gtest/gtest.h>
#include <unistd.h>
#include <osg/Geode>

#include <filesystem>
#include <fstream>
#include <string>

#include "bvh_props_property_manager.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "meshora/reader_writer_ive.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"
#include "support/stage.h"
#include "support/temp_folder.h"
#include "taskora/task_command.h"

namespace {

using Figura::CharacterizationManager;
using Figura::CharacterizationManagerProbe;
using testsupport::TempFolder;

// Both paths are relative to the execution directory. The tests join them to it with a single "/"
// when they rebuild the expected messages, so a leading slash here would break those comparisons.
const std::string kModel = "Data/IVE/avatar.ive";
const std::string kFont = "Data/Font/arial.ttf";

// The four states a file can be in: absent, copied from the test data, a valid IVE file whose root
// is a plain node, and text that neither reader can use.
enum class Content { Missing, Real, NotAGroup, Garbage };

// An execution directory with a log folder and the model and font as asked.
class ExecDir {
 public:
  // The work is done in place() because a fatal gtest assertion needs a function returning void,
  // which a constructor is not. A failed copy is therefore recorded, but construction goes on.
  ExecDir(Content model, Content font) {
    // This is made up front because log() iterates the folder, and directory_iterator throws if it
    // does not exist.
    std::filesystem::create_directories(m_folder / "Data/Log");
    place(kModel, model);
    place(kFont, font);
  }
  const std::string& path() const { return m_folder.Path(); }
  std::string file(const std::string& name) const { return m_folder / name; }

  // Every line of the daily logs.
  std::string log() const {
    // The directory is iterated in no particular order, so with several log files the text is not
    // chronological. Search it for substrings only.
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "Data/Log")) {
      text += testsupport::readFileText(entry.path().string());
    }
    return text;
  }

 private:
  void place(const std::string& name, Content content) const {
    const std::string target = m_folder / name;
    // The parent folder is made for Missing as well, so in that case only the file itself is
    // absent.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    switch (content) {
      case Content::Missing:
        break;
      case Content::Real:
        ASSERT_TRUE(testsupport::copyFile(std::string(TK_DATA_FOLDER) + "/" + name, target));
        break;
      case Content::NotAGroup: {
        const osg::ref_ptr<osg::Node> leaf = new osg::Node;  // a geode would be a group
        ASSERT_TRUE(Meshora::ReaderWriterIVE().writeNode(*leaf, target, nullptr).success());
        break;
      }
      case Content::Garbage:
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the manager reads it.
        std::ofstream(target) << "no model, no font";
        break;
    }
  }

  TempFolder m_folder{"figura"};
};

// The record holds the latest message of either kind: a successful read also lands here, ending in
// "successed!".
std::string lastError() {
  return Faultbook::StageplayCommonErrorMsg::instance()->GetLastErrorMsg().text;
}

class CharacterManager : public ::testing::Test {
 protected:
  // The instance is looked up on each call and not cached, because a test may release the manager
  // or put up a new stage halfway through.
  CharacterizationManager& manager() { return *CharacterizationManager::instance(); }
  characters::Stage stage_;
};

// The return value and what is kept are separate matters. A root that is no group stays in the
// model map although the load returns false, and a missing font makes the load fail while the
// model is still kept.
TEST_F(CharacterManager, LoadsTheModelAndTheFontAndSaysHowTheFontWent) {
  const struct {
    const char* name;
    Content model;
    Content font;
    bool result;
    bool modelKept;  // the model map holds an entry afterwards
    bool fontKept;
    bool modelLogged;  // the model's failure is in the daily log
    bool fontLogged;
  } cases[] = {
      {"both there", Content::Real, Content::Real, true, true, true, false, false},
      {"no model", Content::Missing, Content::Real, false, false, true, true, false},
      {"model not a model", Content::Garbage, Content::Real, false, false, true, true, false},
      {"model not a group", Content::NotAGroup, Content::Real, false, true, true, true, false},
      {"no font", Content::Real, Content::Missing, false, true, false, false, true},
      // The font reader reads it as a font that is none: kept as a null font.
      {"font not a font", Content::Real, Content::Garbage, true, true, true, false, false},
  };
  for (const auto& c : cases) {
    characters::Stage stage;  // a fresh manager, error record and log
    const ExecDir dir(c.model, c.font);
    // This must come before the load: the failures are looked for in this directory's Data/Log.
    Faultbook::StageplayCommonErrorMsg::instance()->InitalExecDir(dir.path());
    EXPECT_EQ(manager().initalCharacterModel(dir.path()), c.result) << c.name;
    EXPECT_EQ(CharacterizationManagerProbe::models(manager()).size(), c.modelKept ? 1u : 0u)
        << c.name;
    EXPECT_EQ(CharacterizationManagerProbe::fonts(manager()).size(), c.fontKept ? 1u : 0u)
        << c.name;
    if (c.font == Content::Garbage) {
      EXPECT_FALSE(CharacterizationManagerProbe::fonts(manager()).begin()->second) << c.name;
    }
    const std::string fontPath = dir.path() + "/" + kFont;
    // The font's message is the last one even when the model failed, so a bad model does not stop
    // the font from being read. The model's failure then shows only in the log. Path and outcome
    // are joined without a space.
    EXPECT_EQ(lastError(), "Read file :" + fontPath + (c.fontKept ? "successed!" : "failed!"))
        << c.name;
    const std::string log = dir.log();
    // Comparing the search result with the flag checks both directions: a failure must be logged,
    // and a success must leave no failure line.
    EXPECT_EQ(log.find("Read file :" + dir.path() + "/" + kModel + "failed!") != std::string::npos,
              c.modelLogged)
        << c.name << ": " << log;
    EXPECT_EQ(log.find("Read file :" + fontPath + "failed!") != std::string::npos, c.fontLogged)
        << c.name << ": " << log;
  }
}

TEST_F(CharacterManager, AnEmptyDirectoryMeansTheWorkingDirectoryAndStaysEmpty) {
  const ExecDir dir(Content::Real, Content::Real);
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the first
  // expectation and before the temporary folder goes away.
  std::filesystem::current_path(dir.path());
  const bool loaded = manager().initalCharacterModel("");
  std::filesystem::current_path(before);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(CharacterizationManagerProbe::execDir(manager()), "");
  // The path is made canonical because the working directory is reported with symbolic links
  // resolved, while the temporary folder's own path may still contain one.
  EXPECT_EQ(lastError(), "Read file :" + std::filesystem::canonical(dir.path()).string() + "/" +
                             kFont + "successed!");
}

TEST_F(CharacterManager, ModelAndFontAreLoadedOncePerManager) {
  const ExecDir first(Content::Real, Content::Real);
  ASSERT_TRUE(manager().initalCharacterModel(first.path()));
  // Nothing can be loaded from this directory, so a second read would fail and show up in the
  // result.
  const ExecDir empty(Content::Missing, Content::Missing);
  EXPECT_TRUE(manager().initalCharacterModel(empty.path())) << "nothing is read again";
  EXPECT_EQ(CharacterizationManagerProbe::execDir(manager()), empty.path());
  // The message names the second directory although no font lies there, while the model map is
  // still keyed by the first one. Only the stored execution directory and the message follow the
  // latest call.
  EXPECT_EQ(lastError(), "Read file :" + empty.file(kFont) + "successed!");
  EXPECT_EQ(CharacterizationManagerProbe::models(manager()).begin()->first, first.file(kModel));
}

TEST_F(CharacterManager, TheCharacterizationSwitchDecidesWhetherCharactersAreBuilt) {
  EXPECT_TRUE(CharacterizationManagerProbe::enabled(manager()));
  EXPECT_TRUE(manager().DisableCharacterizaion());
  EXPECT_FALSE(CharacterizationManagerProbe::enabled(manager()));
  // The state is set to building first, so that the ready state expected below must come from the
  // refused call.
  Figura::SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationBuilding);
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  EXPECT_FALSE(manager().createLoadBVHCommand("HIERARCHY", 1, "A", command.get()));
  EXPECT_FALSE(command->hasCmdExcImp());
  EXPECT_EQ(ViewraState::ViewraStateManager::instance()->getCharacterizationState(),
            FiguraCommonDef::CharacterizationReady);
  EXPECT_TRUE(manager().EnableCharacterizaion());
  // The command refused above is used again. It still had no implementation attached, so the one
  // found afterwards comes from this call. The bare keyword is enough here: making the command
  // does not need a complete hierarchy.
  EXPECT_TRUE(manager().createLoadBVHCommand("HIERARCHY", 1, "A", command.get()));
  EXPECT_TRUE(command->hasCmdExcImp());
  // The switch is on at this point, so it is the null command that causes the refusal.
  EXPECT_FALSE(manager().createLoadBVHCommand("HIERARCHY", 1, "A", nullptr));
}

// Counts the flag changes alone. It accepts every prop name, so a count that stays put means the
// listener was not called, not that it declined the prop.
class CountingListener : public IPropsPropertyModifyNotify {
 public:
  bool OnPropsVectorsChanged(osg::Vec3f*, osg::Vec3f*) override { return true; }
  bool OnPropsValuesChanged(double, double) override { return true; }
  bool OnPropsFlagChanged(std::uint8_t) override {
    ++flags;
    return true;
  }
  bool AcceptsProps(const std::string&) override { return true; }
  int flags = 0;
};

TEST_F(CharacterManager, PropListenersAreKeptOnceAndDroppedWithTheManager) {
  CountingListener listener;
  EXPECT_TRUE(manager().RegistPropsPropertyChangeNotify(&listener));
  // Registering a second time also returns true but adds no second entry: the single flag change
  // below raises the count to 1, not 2.
  EXPECT_TRUE(manager().RegistPropsPropertyChangeNotify(&listener));
  Figura::BVHPropsProertyManager::instance()->OnPropsFlagChanged("7", 1);
  EXPECT_EQ(listener.flags, 1);
  CountingListener stranger;
  EXPECT_FALSE(manager().UnRegistPropsPropertyChangeNotify(&stranger));
  EXPECT_TRUE(manager().UnRegistPropsPropertyChangeNotify(&listener));
  // The one removal above was enough despite two registrations, so registrations are not counted.
  EXPECT_FALSE(manager().UnRegistPropsPropertyChangeNotify(&listener));

  manager().RegistPropsPropertyChangeNotify(&listener);
  // The manager is released while the listener is still registered. The count stays at 1 from the
  // first part of the test, because the next flag change finds nobody to tell.
  CharacterizationManager::releaseIns();
  Figura::BVHPropsProertyManager::instance()->OnPropsFlagChanged("7", 1);
  EXPECT_EQ(listener.flags, 1) << "the registry went with the manager";
}

TEST_F(CharacterManager, TheCameraTraceIsReadFromTheRenderState) {
  Figura::SharedStateAccess::setCameraTraceState(true);
  Figura::SharedStateAccess::setCameraTraceIdStr("42");
  // Both outputs start with values other than the expected ones, so a call that returned true
  // without filling them would be noticed.
  bool trace = false;
  std::string actor;
  EXPECT_TRUE(manager().GetCameraTraceState(trace, actor));
  EXPECT_TRUE(trace);
  EXPECT_EQ(actor, "42");
}

}  // namespace
