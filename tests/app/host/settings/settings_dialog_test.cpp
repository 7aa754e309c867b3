// The settings dialog over recording module pages: its sections, how "OK" passes over its own
// pages and the modules' pages, how every way of closing hands the modules' widgets back, and
// pages that keep their edits while the user switches sections.
#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "host/vt_shortcut_manager.h"
#include "settings_fixture.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using settingstest::choose;
using settingstest::clickCancel;
using settingstest::clickOk;
using settingstest::control;
using settingstest::openSettings;
using settingstest::RecordingPanel;
using settingstest::Registration;
using settingstest::sectionTitles;
using settingstest::selectSection;
using settingstest::shownPage;

// Text the General page's refusal has to show. It is compared as a whole with the recorded message
// box, so any change of the wording breaks the refusal test.
const QString kInvalidAddress =
    "IP address is not valid! Please find a valid IP address and try again!";

// A frame whose device layer uses an address of this computer, so that the General page accepts.
struct Frame : HostFrame {
  // Both assignments have to name the same address: the page accepts the device address because it
  // finds it in the list of local ones. A test that wants a refusal types an address outside that
  // list.
  Frame() {
    backend().address = {"192.0.2.10", 7009};
    backend().localAddresses = QStringList{"192.0.2.10"};
  }
};

TEST(SettingsDialog, OwnSectionsWithGeneralFirstAndShown) {
  Frame frame;
  // Copied before the dialog opens, so that whatever the frame's own construction called does not
  // count against Cancel.
  const auto callsBefore = frame.backend().calls;
  const int result = openSettings(frame, [](VTSettingsDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(dialog.size(), QSize(673, 459));
    EXPECT_EQ(sectionTitles(dialog),
              (QStringList{"General", "Output Format", "Shortcuts", "Advanced"}));
    EXPECT_EQ(control<QListWidget>(dialog, "mSectionList")->currentRow(), 0);
    QWidget* page = shownPage(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "SettingsGeneral");
    EXPECT_TRUE(page->isVisible());
    clickCancel(dialog);
    // Checked inside the callback, while the dialog object still exists; outside only its result
    // is left.
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(frame.backend().calls, callsBefore) << "Cancel applies nothing";
  EXPECT_FALSE(QFile::exists(VTShortCutManager::shortcutsFilePath()));
}

TEST(SettingsDialog, GeneralRefusalLetsTheOtherOwnPagesApplyButNoPanel) {
  Frame frame;
  // Registered before the dialog is made, because the dialog asks for "widget" and "load" as it is
  // built. The list of calls then shows by the lack of "apply" that the pass never reached the
  // modules.
  RecordingPanel panel("Broadcast");
  Registration registered(&panel);
  openSettings(frame, [](VTSettingsDlg& dialog) {
    control<QLineEdit>(dialog, "lineEdit_Address")->setText("127.0.0.1");
    selectSection(dialog, "Output Format");
    choose(control<QComboBox>(dialog, "mRotation"), "ZXY");
    clickOk(dialog);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
  });
  EXPECT_EQ(settingstest::messages(frame), QStringList{kInvalidAddress});
  EXPECT_EQ(panel.calls, (QStringList{"widget", "load", "releaseWidget"})) << "no panel applied";
  const VTSettings& store = *frame.app()->settings();
  // 4 is the number stored for the "ZXY" entry chosen above.
  EXPECT_EQ(store.value("Settings/OutputFormat/Rotation").toInt(), 4) << "Output Format applied";
  EXPECT_TRUE(QFile::exists(VTShortCutManager::shortcutsFilePath())) << "Shortcuts applied";
  EXPECT_TRUE(store.contains("Settings/Advanced/fingerConstrain")) << "Advanced applied";
  // The refused address is in the store all the same: the refusal keeps the dialog open and the
  // panels unapplied, but does not hold back this value.
  EXPECT_EQ(store.value("Settings/General/KinodeHostAddress").toString(), "127.0.0.1");
}

TEST(SettingsDialog, EveryPanelAppliesAndARefusalKeepsTheDialogOpen) {
  Frame frame;
  // The refusing panel is registered first on purpose. If a refusal ended the pass, "apply" would
  // be missing from the calls of the accepting one behind it.
  RecordingPanel refusing("Refusing", false);
  RecordingPanel accepting("Accepting");
  Registration first(&refusing);
  Registration second(&accepting);
  const int result = openSettings(frame, [](VTSettingsDlg& dialog) {
    EXPECT_EQ(sectionTitles(dialog), (QStringList{"General", "Output Format", "Shortcuts",
                                                  "Advanced", "Refusing", "Accepting"}));
    clickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
  });
  // The callback leaves the dialog open, so no button has set a result; the test only asks that it
  // is not Accepted.
  EXPECT_NE(result, QDialog::Accepted);
  EXPECT_EQ(refusing.calls, (QStringList{"widget", "load", "apply", "releaseWidget"}));
  EXPECT_EQ(accepting.calls, (QStringList{"widget", "load", "apply", "releaseWidget"}));
  // The dialog shows no message of its own when a panel refuses, unlike the General page, which
  // explains its refusal in a box.
  EXPECT_TRUE(settingstest::messages(frame).isEmpty());
  EXPECT_TRUE(frame.app()->settings()->contains("Settings/General/KinodeHostAddress"));
}

TEST(SettingsDialog, APanelRegisteredTwiceShowsTwiceAndAppliesTwice) {
  Frame frame;
  RecordingPanel panel("Data Server");
  Registration first(&panel);
  Registration second(&panel);
  const int result = openSettings(frame, [&panel](VTSettingsDlg& dialog) {
    // The first four titles are the dialog's own sections, so mid(4) leaves just those of the
    // modules.
    EXPECT_EQ(sectionTitles(dialog).mid(4), (QStringList{"Data Server", "Data Server"}));
    auto* list = control<QListWidget>(dialog, "mSectionList");
    // Selected by row, because the two sections have the same title and a choice by title could
    // not tell them apart.
    list->setCurrentRow(4);
    EXPECT_EQ(shownPage(dialog), panel.currentWidget());
    list->setCurrentRow(5);
    EXPECT_EQ(shownPage(dialog), panel.currentWidget()) << "the same widget";
    // Going from row 4 to row 5 leaves and enters the same widget. Hiding the page that is left
    // after showing the new one would leave the section blank.
    EXPECT_TRUE(panel.currentWidget()->isVisible());
    clickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // Two registrations share one widget, yet "load" and "apply" run once for each of them.
  EXPECT_EQ(panel.widgetsMade, 1);
  EXPECT_EQ(panel.calls.count("apply"), 2);
  EXPECT_EQ(panel.calls.count("load"), 2);
  EXPECT_FALSE(panel.releasedWhileHeld);
  EXPECT_EQ(panel.currentWidget(), nullptr);
}

// A module page that has no widget to give is left out instead of taking the dialog down.
TEST(SettingsDialog, APanelWithoutAWidgetIsLeftOut) {
  struct NoWidgetPanel : RecordingPanel {
    NoWidgetPanel() : RecordingPanel("Empty") {}
    // Replaces the recording version, so it has to note the call itself; the test below compares
    // the complete list of calls.
    QWidget* widget() override {
      calls << "widget";
      return nullptr;
    }
  } empty;
  // Registered behind the panel without a widget, to show that leaving one out does not end the
  // search for further pages.
  RecordingPanel panel("Module");
  Registration first(&empty);
  Registration second(&panel);
  Frame frame;
  const int result = openSettings(frame, [](VTSettingsDlg& dialog) {
    EXPECT_EQ(sectionTitles(dialog).mid(4), QStringList{"Module"});
    clickOk(dialog);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(empty.calls, QStringList{"widget"}) << "nothing to load, apply or release";
  EXPECT_EQ(panel.calls, (QStringList{"widget", "load", "apply", "releaseWidget"}));
}

// However the dialog closes, the panel's widget goes back detached, and the next dialog shows a
// fresh one.
TEST(SettingsDialog, EveryWayOfClosingReleasesThePanelsWidget) {
  // Each row closes the dialog in its own way and names the result it must give. Only "OK"
  // accepts; QDialog turns both the close button and Escape into a rejection.
  const struct {
    const char* way;
    std::function<void(VTSettingsDlg&)> close;
    int result;
  } ways[] = {
      {"OK", [](VTSettingsDlg& dialog) { clickOk(dialog); }, QDialog::Accepted},
      {"Cancel", [](VTSettingsDlg& dialog) { clickCancel(dialog); }, QDialog::Rejected},
      {"close button", [](VTSettingsDlg& dialog) { dialog.close(); }, QDialog::Rejected},
      {"Escape", [](VTSettingsDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
       QDialog::Rejected},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    Frame frame;
    RecordingPanel panel("Module");
    Registration registered(&panel);
    // A QPointer becomes null when its widget is destroyed. It can therefore tell, while the
    // dialog still exists, whether closing has already given the widget back and the panel has
    // deleted it.
    QPointer<QWidget> firstWidget;
    const int result = openSettings(frame, [&](VTSettingsDlg& dialog) {
      selectSection(dialog, "Module");
      firstWidget = shownPage(dialog);
      ASSERT_EQ(firstWidget, panel.currentWidget());
      way.close(dialog);
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(firstWidget, nullptr) << "released before the dialog goes";
    });
    EXPECT_EQ(result, way.result);
    EXPECT_EQ(panel.calls.count("releaseWidget"), 1);
    EXPECT_FALSE(panel.releasedWhileHeld);

    // A second dialog over the same panel and frame: the released widget is gone, so the panel has
    // to be asked again.
    openSettings(frame, [&](VTSettingsDlg& dialog) {
      selectSection(dialog, "Module");
      // Without this check the next comparison would also pass with two null pointers.
      EXPECT_NE(shownPage(dialog), nullptr);
      EXPECT_EQ(shownPage(dialog), panel.currentWidget());
      clickCancel(dialog);
    });
    EXPECT_EQ(panel.widgetsMade, 2) << "a fresh widget";
  }
}

TEST(SettingsDialog, ADialogDestroyedWithoutClosingStillReleasesThePanel) {
  Frame frame;
  RecordingPanel panel("Module");
  Registration registered(&panel);
  // The callback returns with the dialog still open, so the release has to come from its
  // destruction, and has to come exactly once.
  openSettings(frame, [](VTSettingsDlg& dialog) { selectSection(dialog, "Module"); });
  EXPECT_EQ(panel.calls.count("releaseWidget"), 1);
  EXPECT_FALSE(panel.releasedWhileHeld);
}

TEST(SettingsDialog, PagesKeepTheirEditsWhileTheUserSwitchesSections) {
  Frame frame;
  RecordingPanel panel("Module");
  Registration registered(&panel);
  openSettings(frame, [](VTSettingsDlg& dialog) {
    // Turns null if a switch deletes the page, which lets the loop notice a page that is rebuilt
    // instead of hidden.
    QPointer<QWidget> general = shownPage(dialog);
    auto* address = control<QLineEdit>(dialog, "lineEdit_Address");
    // Not a local address, but that does not matter here: the test ends with Cancel, which applies
    // nothing.
    address->setText("192.0.2.99");
    for (const char* other : {"Shortcuts", "Module", "Advanced", "Output Format"}) {
      selectSection(dialog, other);
      ASSERT_NE(general, nullptr) << "a hidden page lives on";
      EXPECT_FALSE(general->isVisible());
      EXPECT_NE(shownPage(dialog), general);
    }
    selectSection(dialog, "General");
    EXPECT_EQ(shownPage(dialog), general);
    EXPECT_TRUE(general->isVisible());
    // The same field object as before, not a new one filled with the old text.
    EXPECT_EQ(control<QLineEdit>(dialog, "lineEdit_Address"), address);
    EXPECT_EQ(address->text(), "192.0.2.99");
    clickCancel(dialog);
  });
}

}  // namespace
