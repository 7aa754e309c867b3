/*
 * Drives the application object inside a HostFrame, whose backend notes each call as a string and
 * whose message boxes are collected instead of answered by a user. Tests compare those notes to
 * prove both what was called and in which order. A HostFrame starts the application when it is
 * built; a test that must set a backend switch such as devicesStart first passes false and calls
 * Start() itself. Expectations on calls clear the list or take its size beforehand, since the
 * start leaves its own entries there. Style sheets and the current directory belong to the whole
 * process, so the tests that change them for a purpose put them back.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_about_dialog.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;
using Calls = std::vector<std::string>;

TEST(TellurApplication, IsTheRunningApplication) {
  ASSERT_NE(TellurApplication::instance(), nullptr);
  HostFrame frame;
  EXPECT_EQ(QCoreApplication::organizationName(), "Orvane");
  EXPECT_EQ(QCoreApplication::applicationName(), "Tellur Kinode Pro");
  const QString store = frame.app()->settings()->fileName();
  EXPECT_TRUE(store.endsWith("/config/Orvane/Tellur Kinode Pro.conf")) << store.toStdString();
  EXPECT_TRUE(store.startsWith(QDir::homePath())) << "a test works in its temporary home";
}

TEST(TellurApplication, StartAndShutdownDriveTheLayersInOrder) {
  HostFrame frame;
  auto& backend = frame.backend();
  EXPECT_EQ(backend.calls,
            (Calls{"createSolver", "initializePlayback", "startDevices", "applySolverSettings"}));
  EXPECT_FALSE(backend.menusFinishedAtPlayback)
      << "playback is prepared before the window finishes its menus";
  // Drops the four calls of the start, so the next comparison sees the shutdown alone.
  backend.calls.clear();
  frame.app()->Shutdown();
  EXPECT_EQ(backend.calls, (Calls{"closeRecording", "stopDevices", "releaseSolver"}));
}

TEST(TellurApplication, StartFailsWhenTheDevicesCannotStart) {
  // The start must wait until the switch below is set; the default frame would already have
  // started with working devices.
  HostFrame frame(/*start=*/false);
  frame.backend().devicesStart = false;
  EXPECT_FALSE(frame.app()->Start());
  // applySolverSettings follows startDevices in a good start, so its absence shows that the
  // failure stops the sequence.
  EXPECT_EQ(frame.backend().calls.back(), "startDevices") << "nothing runs after the failure";
}

// The first argument names the recording to open when it is an existing raw file; the hidden
// option turns expert mode on. A line with another option is not parsed here: it ends the program
// (tests/app/host/application/start_test.cpp plays that in a child).
TEST(TellurApplication, CommandLineTakesAnExistingRawFileAndTheExpertOption) {
  HostFrame frame(false);
  const QDir dir = frame.scratch();
  const QString raw = makeFile(dir, "take.RAW");
  // This file exists, so "-take.raw" is turned down for its leading dash and not for being
  // missing.
  const QString dashed = makeFile(dir, "-take.raw");
  const QString bvh = makeFile(dir, "take.bvh");
  const QString expert = QString("-") + TellurApplication::kExpertOption;
  // Only the first argument can name the recording: in {"prog", "--expert", raw} the raw file
  // stands second and is not taken. The upper-case ".RAW" of the file shows that the extension's
  // case does not matter.
  const struct {
    QStringList arguments;
    QString taken;
    bool parsed;  // free of unknown options
    bool expert;
  } cases[] = {
      {{"prog"}, {}, true, false},
      {{"prog", raw}, raw, true, false},
      {{"prog", raw, "extra"}, raw, true, false},
      {{"prog", bvh}, {}, true, false},
      {{"prog", dir.filePath("missing.raw")}, {}, true, false},
      {{"prog", "-take.raw"}, {}, false, false},
      {{"prog", "--expert", raw}, {}, false, false},
      {{"prog", expert}, {}, true, true},
      {{"prog", raw, expert}, raw, true, true},
      {{"prog", "-" + expert}, {}, true, true},  // a double dash names the same option
  };
  const QString previous = QDir::currentPath();
  // "-take.raw" is a bare name and resolves only from inside the scratch folder.
  QDir::setCurrent(dir.path());
  ASSERT_TRUE(QFile::exists("-take.raw")) << dashed.toStdString();
  for (const auto& c : cases) {
    const std::string line = c.arguments.join(' ').toStdString();
    EXPECT_EQ(TellurApplication::rawFileArgument(c.arguments), c.taken) << line;
    // rawFileArgument can be tried on such a line, but parseCommandLine would end the test
    // program.
    if (!c.parsed) continue;
    const TellurApplication::CommandLine parsed = TellurApplication::parseCommandLine(c.arguments);
    EXPECT_EQ(parsed.filePath, c.taken) << line;
    EXPECT_EQ(parsed.expertMode, c.expert) << line;
    EXPECT_FALSE(parsed.started);
  }
  QDir::setCurrent(previous);
}

TEST(TellurApplication, OpenFileChecksBeforeTheHandOver) {
  HostFrame frame;
  auto& backend = frame.backend();
  const QDir dir = frame.scratch();
  const QString take = makeFile(dir, "take.raw");

  // A null string is the answer for every file that is not opened; an opened one returns its path.
  EXPECT_EQ(frame.app()->OpenFile(dir.filePath("missing.raw")), QString());
  EXPECT_EQ(frame.boxTexts(), QStringList{"This file does not exist."});
  EXPECT_EQ(frame.boxes().back().title, "Warning");

  EXPECT_EQ(frame.app()->OpenFile(take), take);
  EXPECT_EQ(backend.calls.back(), "openRecording " + take.toStdString());
  // OpenFile tries whether the folder can be written by way of the .xml file beside the recording,
  // and removes the file if it was not there before.
  EXPECT_FALSE(QFile::exists(dir.filePath("take.xml"))) << "the write test leaves no file behind";

  // Counts are taken before the step because calls and boxes pile up over the whole test.
  const size_t calls = backend.calls.size();
  EXPECT_EQ(frame.app()->OpenFile(take), QString());
  EXPECT_EQ(frame.boxes().back().text, "This file has already been opened.");
  EXPECT_EQ(frame.boxes().back().title, "Information");
  EXPECT_EQ(backend.calls.size(), calls) << "the open recording is not handed over again";

  // From here the backend refuses. OpenFile must then return a null string without a box of its
  // own.
  backend.acceptsRecordings = false;
  const QString other = makeFile(dir, "other.raw");
  // Content to compare afterwards: the write test opens this path too and must neither empty nor
  // delete it.
  const QString parameters = makeFile(dir, "other.xml", "<parameters/>");
  const size_t boxes = frame.boxes().size();
  EXPECT_EQ(frame.app()->OpenFile(other), QString());
  EXPECT_EQ(frame.boxes().size(), boxes) << "a refusal is reported by the play controller";
  QFile kept(parameters);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "<parameters/>") << "an existing sidecar keeps its content";
}

TEST(TellurApplication, ResetSettingsRemovesOnlyTheSettingsGroup) {
  HostFrame frame;
  VTSettings* store = frame.app()->settings();
  // Two keys inside the "Settings" group and two outside it, so a reset that cleared the whole
  // store would be caught.
  store->setValue("Settings/General/KinodeHostPort", 7100);
  store->setValue("Settings/OutputFormat/Rotation", 3);
  store->setValue("Modules/dataservermodule/port", 8012);
  store->setValue("UserTrack/RecentFile", "<a>");
  frame.backend().calls.clear();
  frame.app()->ResetSettings();
  EXPECT_FALSE(store->contains("Settings/General/KinodeHostPort"));
  EXPECT_FALSE(store->contains("Settings/OutputFormat/Rotation"));
  EXPECT_EQ(store->value("Modules/dataservermodule/port").toInt(), 8012);
  EXPECT_EQ(store->value("UserTrack/RecentFile").toString(), "<a>");
  EXPECT_EQ(frame.backend().calls, Calls{"applySolverSettings"}) << "the defaults apply at once";
}

TEST(TellurApplication, StyleSheets) {
  HostFrame frame;
  // 1 is the light style, 0 the dark one and 2 none at all, which leaves the style sheet empty.
  frame.app()->SetStyleSheet(1);
  const QString light = frame.app()->styleSheet();
  frame.app()->SetStyleSheet(0);
  const QString dark = frame.app()->styleSheet();
  EXPECT_FALSE(light.isEmpty());
  EXPECT_FALSE(dark.isEmpty());
  EXPECT_NE(light, dark);
  frame.app()->SetStyleSheet(2);
  EXPECT_TRUE(frame.app()->styleSheet().isEmpty());
}

// A combo box's drop-down is a view of its own: under the dark style its rows are drawn dark as
// the box is, so that the style's light text stays readable.
TEST(TellurApplication, DarkStyleDrawsComboDropDownsDark) {
  HostFrame frame;
  frame.app()->SetStyleSheet(0);
  QComboBox box;
  box.addItems({"YXZ", "ZYX", "XYZ"});
  box.setMinimumWidth(200);
  box.show();
  box.showPopup();
  // Lets the popup be laid out and painted before its rows are measured.
  QApplication::processEvents();
  QAbstractItemView* list = box.view();
  ASSERT_TRUE(list->isVisible());
  // Row 2, because row 0 is the current one and would be drawn in the selection's colour.
  const QRect unselectedRow = list->visualRect(list->model()->index(2, 0));
  const QImage rows = list->viewport()->grab().toImage();
  // The pixel read below must lie inside the picture and clear of the short item text, which the
  // width of 200 provides for.
  ASSERT_GT(rows.width(), 100);
  ASSERT_LT(unselectedRow.center().y(), rows.height());
  // Right of the text, inside the row.
  const QColor ground = rows.pixelColor(rows.width() - 4, unselectedRow.center().y());
  EXPECT_EQ(ground, QColor(34, 37, 40)) << ground.name().toStdString();
  box.hidePopup();
  // The style sheet applies to the whole QApplication and would otherwise reach into later tests.
  frame.app()->SetStyleSheet(2);
}

TEST(TellurApplication, CalibrationNeedsADeviceActor) {
  HostFrame frame;
  frame.app()->calibrateAllActors();
  EXPECT_EQ(frame.boxTexts(), QStringList{"There is no device detected."});
  // With a device actor present, neither call adds a box, so the count stays at the one from
  // before.
  frame.backend().deviceActor = true;
  frame.app()->calibrateAllActors();
  frame.app()->calibrateActor(nullptr);
  EXPECT_EQ(frame.boxes().size(), 1u) << "no warning while nothing records";
}

TEST(TellurApplication, RecordStateFollowsTheCaptureForm) {
  HostFrame frame;
  EXPECT_EQ(frame.app()->recordState(), 0);
  // Ends with 0, so the way back to the idle value is covered as well.
  for (int state : {1, 2, 0}) {
    frame.app()->setRecordState(state);
    EXPECT_EQ(frame.app()->recordState(), state);
  }
}

TEST(LanguageManager, StartsInEnglish) {
  HostFrame frame;
  LanguageManager* languages = frame.app()->languageManager();
  EXPECT_EQ(languages->currentLanguage(), "English UnitedStates");
  EXPECT_EQ(languages->currentLanguageCode(), "en_us");
  EXPECT_EQ(languages->peerLanguage(), QString());
  // The start also writes the language code to the store, not just to the manager.
  EXPECT_EQ(frame.app()->settings()->value("UserTrack/Languagecurrentlang").toString(), "en_us");
}

TEST(AboutDialog, ShowsTheVersions) {
  HostFrame frame;
  frame.backend().version = "3.2.2.7251";
  VTAboutDialog about(frame.window());
  EXPECT_EQ(about.objectName(), "VTAboutDialog");
  EXPECT_EQ(about.versionText(), QString("Tellur Kinode Pro Version: %1\n"
                                         "Calculation Engine Version: 3.2.2.7251\n")
                                     .arg(TK_PROJECT_VERSION));
  // An empty library version drops its whole line instead of showing a label without a number.
  frame.backend().version.clear();
  VTAboutDialog withoutLibrary(frame.window());
  EXPECT_FALSE(withoutLibrary.versionText().contains("Calculation Engine"));
}

}  // namespace
