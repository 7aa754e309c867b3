// The start of the application object: its command line and expert mode, file-open events, the
// splash screen, the style, the net-address messages, the gyro type and the version check with the
// copy of the installed samples.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProxyStyle>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/k_proxy_style.h"
#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/sample_copy.h"
#include "host/tellur_application.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;
using hosttest::readAll;

const QString kExpert = QString("-") + TellurApplication::kExpertOption;

TEST(CommandLine, AnUnknownOptionEndsTheProgram) {
  for (const QString& option : {QString("-x"), QString("--expert")}) {
    QProcess copy;
    copy.start(TK_HOST_COPY, {option});
    ASSERT_TRUE(copy.waitForFinished(60000));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 1) << option.toStdString();
    EXPECT_TRUE(copy.readAllStandardError().contains("Unknown option"));
  }
}

TEST(CommandLine, ExpertModeLastsForTheRun) {
  TellurApplication* app = TellurApplication::instance();
  const QString take = makeFile(QDir::temp(), "expert-take.raw");
  app->setCommandLine({"prog", take, kExpert});
  {
    HostFrame frame;
    EXPECT_TRUE(frame.app()->isExpertMode());
    EXPECT_EQ(frame.backend().calls.back(), "openRecording " + take.toStdString())
        << "the command line's recording opens at the end of the start";
  }
  app->setCommandLine({"prog"});
  {
    HostFrame frame;
    EXPECT_FALSE(frame.app()->isExpertMode());
  }
  app->setCommandLine({});
  QFile::remove(take);
}

TEST(CommandLine, AFileOpenEventOpensOnceTheStartIsOver) {
  HostFrame frame(/*start=*/false);
  const QString early = makeFile(frame.scratch(), "early.raw");
  const QString notes = makeFile(frame.scratch(), "notes.txt");
  auto& calls = frame.backend().calls;
  const auto opened = [&calls](const QString& path) {
    return std::count(calls.begin(), calls.end(), "openRecording " + path.toStdString());
  };

  QFileOpenEvent text(notes);
  EXPECT_TRUE(QCoreApplication::sendEvent(frame.app(), &text)) << "handled, whatever its suffix";
  QCoreApplication::postEvent(frame.app(), new QFileOpenEvent(early));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.app()->commandLineFile(), early);
  EXPECT_EQ(opened(early), 0) << "before the start it waits";

  ASSERT_TRUE(frame.app()->Start());
  EXPECT_EQ(opened(early), 1) << "at the end of the start";

  const QString late = makeFile(frame.scratch(), "late.RAW");
  QCoreApplication::postEvent(frame.app(), new QFileOpenEvent(late));
  QCoreApplication::processEvents();
  EXPECT_EQ(opened(late), 1) << "once started, at once";
  EXPECT_EQ(opened(early), 1);
}

TEST(Start, TheSplashScreenShowsUntilTheStartEndsIt) {
  HostFrame frame(/*start=*/false);
  QSplashScreen* splash = frame.app()->splashScreen();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  const QPixmap picture(":/pic/resources/pic/SplashScreenPro.png");
  ASSERT_FALSE(picture.isNull()) << "the picture is a resource of the program";
  EXPECT_EQ(splash->pixmap().size(), picture.size());
  ASSERT_TRUE(frame.app()->Start());
  EXPECT_EQ(frame.app()->splashScreen(), nullptr);
}

TEST(Start, TheStyleDrawsNoFocusFrame) {
  HostFrame frame;
  // The application's style, behind the style sheet's.
  EXPECT_EQ(frame.app()->findChildren<KProxyStyle*>().size(), 1);

  // Over a style that draws focus frames, the focus frame draws nothing and every other element
  // is drawn as the base style draws it.
  const auto paint = [](QStyle& style, QStyle::PrimitiveElement element) {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 36, 16);
    option.palette = style.standardPalette();
    option.state =
        QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Enabled;
    style.drawPrimitive(element, &option, &painter);
    return image;
  };
  QImage blank(40, 20, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  QProxyStyle plain(QStyleFactory::create("Fusion"));
  KProxyStyle own(QStyleFactory::create("Fusion"));
  ASSERT_NE(paint(plain, QStyle::PE_FrameFocusRect), blank) << "the base style draws the frame";
  EXPECT_EQ(paint(own, QStyle::PE_FrameFocusRect), blank);
  int drawn = 0;
  for (const auto element : {QStyle::PE_IndicatorArrowDown, QStyle::PE_FrameLineEdit,
                             QStyle::PE_PanelLineEdit, QStyle::PE_IndicatorCheckBox}) {
    EXPECT_EQ(paint(own, element), paint(plain, element)) << element;
    if (paint(plain, element) != blank) ++drawn;
  }
  EXPECT_GT(drawn, 0) << "drawn elements are among those compared";
}

TEST(Start, GyroTypeReadsItsSettingAsAnInt) {
  HostFrame frame;
  VTSettings* settings = frame.app()->settings();
  EXPECT_EQ(frame.app()->gyroType(), 2) << "without its key";
  const struct {
    QVariant stored;
    int gyro;
  } cases[] = {{3, 3}, {"1", 1}, {"abc", 0}, {0, 0}};
  for (const auto& c : cases) {
    settings->setValue("Settings/Advanced/gyroType", c.stored);
    EXPECT_EQ(frame.app()->gyroType(), c.gyro) << c.stored.toString().toStdString();
  }
}

// What the user is told of the equipments manager's net-address statuses. The start-up status
// itself is never shown; the first status after it is dropped when it only repeats it.
TEST(Start, NetAddressStatusesAfterTheStart) {
  const QString changed = "Net address changed!";
  const QString configured = "A new net address is configured!";
  const QString none = "There's no available net address!Please check your network settings.";
  const QString bindFailed = "Net address bind failed! Maybe another software used the same port.";
  const struct {
    const char* name;
    bool welcome;
    int atStart;
    bool wifi;
    std::vector<int> statuses;
    QStringList shown;  // status texts and box texts, in order
  } cases[] = {
      {"start-up 3 under the welcome dialog, then 1", true, 3, true, {1}, {}},
      {"start-up 3 under the welcome dialog, then 2", true, 3, true, {2}, {}},
      {"start-up 3 under the welcome dialog, then 3", true, 3, true, {3}, {}},
      {"start-up 3 under the welcome dialog, then 4", true, 3, true, {4}, {bindFailed}},
      {"only the first one is dropped", true, 3, true, {1, 3}, {none}},
      {"start-up 3 without the welcome dialog", false, 3, true, {1}, {changed}},
      {"start-up 1 is ended at once", true, 1, true, {2}, {configured}},
      {"start-up 4 repeated", true, 4, true, {4, 4}, {bindFailed}},
      {"no start-up status",
       true,
       0,
       true,
       {1, 2, 3, 4, 5},
       {changed, configured, none, bindFailed}},
      {"with the wireless side off, nothing", false, 0, false, {1, 2, 3, 4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostFrame frame(/*start=*/false);
    VTSettings* settings = frame.app()->settings();
    settings->setValue("TELLUR_PRO_UILayout/EnableWelcomeShow", c.welcome);
    settings->setValue("Settings/General/EnableWifi", c.wifi);
    frame.backend().startupNetAddressStatus = c.atStart;
    ASSERT_TRUE(frame.app()->Start());
    EXPECT_TRUE(frame.boxes().empty()) << "the start-up status is never shown";
    auto* bar = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
    QStringList shown;
    for (int status : c.statuses) {
      const QString before = bar->currentText();
      const size_t boxes = frame.boxes().size();
      frame.backend().netAddressListener(status, false);
      if (bar->currentText() != before) shown << bar->currentText();
      if (frame.boxes().size() > boxes) shown << frame.boxes().back().text;
    }
    EXPECT_EQ(shown, c.shown);
    for (size_t i = 0; i < frame.boxes().size(); ++i) {
      EXPECT_EQ(frame.boxes()[i].title,
                frame.boxes()[i].text == none ? QString("Warning") : QString("Information"));
    }
  }
}

// The typed readers fall back to the default when the stored value does not convert; a bool
// converts as QVariant::toBool does, so a text other than "", "0" and "false" reads true.
TEST(Start, SettingsReadersConvertOrFallBack) {
  HostFrame frame;
  VTSettings* settings = frame.app()->settings();
  const struct {
    QVariant stored;  // invalid: nothing stored
    int asInt;
    unsigned asUnsigned;
    bool asBool;
  } cases[] = {
      {{}, 7, 7u, true},       {"abc", 7, 7u, true}, {"12", 12, 12u, true}, {"-1", -1, 7u, true},
      {"false", 7, 7u, false}, {"0", 0, 0u, false},  {"", 7, 7u, false},    {42, 42, 42u, true},
  };
  for (const auto& c : cases) {
    settings->remove("Test/value");
    if (c.stored.isValid()) settings->setValue("Test/value", c.stored);
    const std::string what = c.stored.toString().toStdString();
    EXPECT_EQ(settings->intValue("Test/value", 7), c.asInt) << what;
    EXPECT_EQ(settings->uintValue("Test/value", 7u), c.asUnsigned) << what;
    EXPECT_EQ(settings->boolValue("Test/value", true), c.asBool) << what;
  }
  EXPECT_EQ(settings->stringValue("Test/value", "d"), "42");
  settings->remove("Test");
  EXPECT_EQ(settings->stringValue("Test/value", "d"), "d");
}

TEST(Start, LanguageSelection) {
  const QMap<QString, QString> english{{"English UnitedStates", "en_us"}};
  const QMap<QString, QString> both{{"Deutsch", "de_de"}, {"English UnitedStates", "en_us"}};
  const QMap<QString, QString> others{{"Francais", "fr_fr"}, {"Deutsch", "de_de"}};
  const struct {
    QMap<QString, QString> languages;
    QString candidate;
    QString chosen;
  } cases[] = {
      {english, "English UnitedStates", "English UnitedStates"},
      {both, "Deutsch", "Deutsch"},
      {both, "Klingon", "English UnitedStates"},
      {others, "English UnitedStates", "Deutsch"},  // the first name in key order
      {{}, "English UnitedStates", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageManager::startupLanguage(c.languages, c.candidate), c.chosen)
        << c.candidate.toStdString();
  }
  HostFrame frame;
  EXPECT_EQ(frame.app()->languageManager()->displayNameForCode("en_us"), "English UnitedStates");
  EXPECT_EQ(frame.app()->languageManager()->displayNameForCode("xx"), "English UnitedStates");
}

TEST(SampleCopy, VersionComparison) {
  const struct {
    const char* stored;
    const char* current;
    bool due;
  } cases[] = {
      {"", "3.2.2.7251", true},
      {"", "", true},
      {"3.2.2.7251", "3.2.2.7251", false},
      {"1.9.0.0", "1.2.5.0", true},  // a larger stored number does not end the comparison
      {"1.2.5.0", "1.9.0.0", true},
      {"2.0.0.0", "1.9.9.9", true},
      {"1.9.5.1", "1.9.5.0", false},
      {"1.x.0.0", "1.2.0.0", true},  // no number counts as 0
      {"1.2", "1.2.5.0", false},     // only the positions both have
      {"1.2.5.0", "1.2", false},
      {"1..5", "1.0.6", true},
      {"3.2.2.7251", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isUpgradeDue(c.stored, c.current), c.due) << c.stored << " against " << c.current;
  }
}

// The machine-wide folder of the installed samples is the home's (the last of XDG_DATA_DIRS).
QDir installed(const QString& name) {
  QDir folder(specialFolderPath(0) + "/Orvane/Tellur Kinode Pro/" + name);
  folder.mkpath(".");
  return folder;
}

TEST(SampleCopy, TheFirstStartAndEachUpgradeCopyTheInstalledSamples) {
  EXPECT_TRUE(specialFolderPath(0).startsWith(QDir::homePath())) << "never the machine's own";
  const QDir bodies = installed("Bodies");
  makeFile(bodies, "Sample180.xml", "installed");
  QDir(bodies).mkpath("More");
  makeFile(QDir(bodies.filePath("More")), "Deep.xml", "deep");
  makeFile(installed("motionfiles"), "walk.raw", "walk");

  hosttest::resetSettingsStore();  // no version stored: a first start
  TellurApplication* app = TellurApplication::instance();
  {
    HostFrame frame;
    const QDir userBodies(bodiesDirectory());
    const QDir motionFiles(motionFilesDirectory());
    EXPECT_EQ(readStoredVersion(*app->settings()), TK_PROJECT_VERSION);
    EXPECT_EQ(readAll(userBodies.filePath("Sample180.xml")), "installed");
    EXPECT_EQ(readAll(userBodies.filePath("More/Deep.xml")), "deep");
    EXPECT_EQ(readAll(motionFiles.filePath("walk.raw")), "walk");

    // The user edits a sample and adds a recording: the next start of the same program copies
    // nothing. (The sample recordings: the body sizes are rewritten by their manager.)
    makeFile(motionFiles, "walk.raw", "edited");
    makeFile(motionFiles, "mine.raw", "mine");
    app->Release();
    app->Initialize();
    EXPECT_EQ(readAll(motionFiles.filePath("walk.raw")), "edited");

    // An older stored version: the installed sample replaces the edited one, the user's own stays.
    writeStoredVersion(*app->settings(), "1.9.0.0");
    app->Release();
    app->Initialize();
    EXPECT_EQ(readAll(motionFiles.filePath("walk.raw")), "walk");
    EXPECT_EQ(readAll(motionFiles.filePath("mine.raw")), "mine");
    EXPECT_EQ(readStoredVersion(*app->settings()), TK_PROJECT_VERSION);
    QFile::remove(motionFiles.filePath("walk.raw"));
    QFile::remove(motionFiles.filePath("mine.raw"));
    QFile::remove(userBodies.filePath("Sample180.xml"));
    QDir(userBodies.filePath("More")).removeRecursively();
  }
  QDir(specialFolderPath(0) + "/Orvane").removeRecursively();
}

TEST(SampleCopy, AFailedCopyKeepsTheUsersFileAndLinksToFoldersAreNotFollowed) {
  HostFrame frame;
  const QDir source(frame.scratch().filePath("source"));
  const QDir target(frame.scratch().filePath("target"));
  source.mkpath(".");
  target.mkpath(".");
  // A file whose reading fails even for root: the process's own memory at address 0.
  ASSERT_TRUE(QFile::link("/proc/self/mem", source.filePath("Broken.xml")));
  makeFile(target, "Broken.xml", "the user's");
  makeFile(source, "Good.xml", "good");
  // A link back to the source's parent: followed, the copy would never end.
  ASSERT_TRUE(QFile::link(frame.scratch().path(), source.filePath("Loop")));

  copyDirectory(source.path(), target.path(), true);
  EXPECT_EQ(readAll(target.filePath("Broken.xml")), "the user's");
  EXPECT_EQ(readAll(target.filePath("Good.xml")), "good");
  EXPECT_FALSE(QFileInfo::exists(target.filePath("Loop")));
  EXPECT_EQ(target.entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"Broken.xml", "Good.xml"}))
      << "no temporary file is left behind";

  // Without overwrite a file of the same name stays; a target that cannot be made copies nothing.
  makeFile(target, "Good.xml", "kept");
  copyDirectory(source.path(), target.path(), false);
  EXPECT_EQ(readAll(target.filePath("Good.xml")), "kept");
  const QString blocked = makeFile(frame.scratch(), "blocked", "a file");
  copyDirectory(source.path(), blocked + "/inside", true);
  EXPECT_EQ(readAll(blocked), "a file");
}

}  // namespace
