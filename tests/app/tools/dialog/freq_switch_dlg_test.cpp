// The radio-channel wizard walked offscreen, with the answers a controller would give: its form,
// the pages in turn, the sensor map, the channel tiles, and what it refuses during a switch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"
#include "tools/channel_widget.h"
#include "tools/connection_page.h"
#include "tools/freq_pictures.h"
#include "tools/freq_switch_dlg.h"
#include "tools/sensor_map_widget.h"
#include "tools/start_page.h"
#include "tools/switch_freq_page.h"

namespace {

// The compiled-in pictures and templates, before any test runs.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// Each test gets a fresh dialog on its start page, and the test plays the controller: it reads the
// spies to see what the dialog asks for and answers through ShowConnected, ShowSwitched and
// SetClosable. The spies are attached in the constructor, so their sizes count the emissions since
// then, including those made by helper clicks.
class FreqSwitchDlgTest : public ::testing::Test {
 protected:
  FreqSwitchDlgTest()
      : shutdowns(&dialog, &FreqSwitchDlg::SigShutdown),
        connects(&dialog, &FreqSwitchDlg::SigConnect),
        switches(&dialog, &FreqSwitchDlg::SigSwitchChannel) {}

  QPushButton* button1() { return dialog.button1(); }
  QPushButton* button2() { return dialog.button2(); }
  SwitchFreqPage* switchPage() { return dialog.switchPage(); }
  ConnectionPage* connectionPage() { return dialog.connectionPage(); }
  QLabel* label(QWidget* in, const char* name) { return in->findChild<QLabel*>(name); }
  // The event goes through the widget's own event handling, so a disabled button does not react to
  // it. The tests for refused input rely on this. It also works on a dialog that was not shown.
  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // Through the start page to a connected connection page, then the switch page.
  void ToSwitchPage(const QVector<int>& joints, int channel) {
    // button1 carries "Next" on the start page only; on the connection page it is hidden and
    // button2 takes over as "Next".
    click(button1());
    click(connectionPage()->connectButton());
    // The report has to come before the last click: until then button2 is disabled and the dialog
    // would stay on the connection page.
    dialog.ShowConnected(joints, channel);
    click(button2());
  }

  // The dialog is declared before the spies because members are built in declaration order, and
  // the spies' initializers take its address.
  FreqSwitchDlg dialog;
  QSignalSpy shutdowns;
  QSignalSpy connects;
  QSignalSpy switches;
};

// The ids of the visible markers, and those at ratio 100 (green), in id order.
std::vector<int> visibleMarkers(SensorMapWidget* map) {
  std::vector<int> ids;
  // Nothing is sorted here, so the comparison with an ascending list holds only while boneNodes()
  // yields the nodes by rising id.
  for (BoneNode* node : map->modelView()->boneNodes()) {
    if (node->isVisible()) ids.push_back(node->id());
  }
  return ids;
}
std::vector<int> greenMarkers(SensorMapWidget* map) {
  std::vector<int> ids;
  for (BoneNode* node : map->modelView()->boneNodes()) {
    // Each marker is compared with its own top level colour, and hidden markers are left out
    // whatever their colour.
    if (node->isVisible() && node->currentColor() == node->levelColor(3)) ids.push_back(node->id());
  }
  return ids;
}
// Marker ids run from 1 to 17, while the joints in a report run from 0 to 16.
std::vector<int> allMarkers() {
  std::vector<int> ids;
  for (int id = 1; id <= 17; ++id) ids.push_back(id);
  return ids;
}

bool showsPicture(QLabel* label, const char* file) {
  // The null check matters because two null images compare equal: without it, an empty label and a
  // picture that failed to load would count as a match.
  const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
  return !shown.isNull() && shown == QPixmap(freqManagerResource(file)).toImage();
}

TEST_F(FreqSwitchDlgTest, TheFormIsAsTheUserSeesIt) {
  EXPECT_EQ(dialog.objectName(), "FreqSwithDlg");
  EXPECT_EQ(dialog.windowTitle(), "Set Channel");
  EXPECT_EQ(dialog.size(), QSize(533, 386));
  // Equal minimum and maximum sizes keep the user from resizing the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  for (const char* name :
       {"widget_page", "widget_button_panel", "pushButton_button1", "pushButton_button2",
        "widget_sensor_map", "pushButton_connect", "label_icon", "label", "label_current_channel",
        "label_current_channel_pic", "widget_channel1", "widget_channel2", "widget_channel3",
        "widget_channel4", "widget_channel5", "label_selected_channel", "pushButton_operation",
        "model_view", "label_sensor_count"}) {
    EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
  }
  // The sensor map: the 17 sensors of the suit, hidden until a report comes.
  SensorMapWidget* map = connectionPage()->sensorMap();
  // This one is an ASSERT because marker 1 is dereferenced below.
  ASSERT_EQ(map->modelView()->boneNodes().size(), 17);
  EXPECT_TRUE(visibleMarkers(map).empty());
  EXPECT_EQ(map->sensorCountLabel()->text(), "Connections: 0");
  BoneNode* hips = map->modelView()->boneNode(1);
  const QRectF rect = hips->templateRect();  // the template's numbers, read as floats
  // Around 448 neighbouring floats lie about 0.00003 apart, so a value such as 448.438 is met only
  // within rounding, which the 0.0001 tolerance covers.
  EXPECT_NEAR(rect.x(), 448.438, 1e-4);
  EXPECT_NEAR(rect.y(), 718.75, 1e-4);
  EXPECT_NEAR(rect.width(), 41.6, 1e-4);
  EXPECT_NEAR(rect.height(), 41.6, 1e-4);
  EXPECT_EQ(hips->levelColor(0), QColor(70, 77, 85));
  EXPECT_EQ(hips->levelColor(3), QColor(0, 255, 0));

  // The start page: its picture, "Next" and "Cancel".
  EXPECT_FALSE(dialog.startPage()->isHidden());
  // isHidden() tells a page's own state. isVisible() would be false for all three pages, since
  // this test does not show the dialog.
  EXPECT_TRUE(connectionPage()->isHidden());
  EXPECT_TRUE(switchPage()->isHidden());
  EXPECT_TRUE(showsPicture(label(dialog.startPage(), "label_icon"), "1.png"));
  EXPECT_EQ(button1()->text(), "Next");
  EXPECT_EQ(button2()->text(), "Cancel");
  EXPECT_TRUE(button2()->isEnabled());
}

TEST_F(FreqSwitchDlgTest, CancelOnTheStartPageRejects) {
  // The dialog is shown first so that its being invisible afterwards proves the click closed it;
  // Rejected is also the result a new QDialog starts with.
  dialog.show();
  click(button2());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(shutdowns.size(), 0);
}

TEST_F(FreqSwitchDlgTest, NextStaysDisabledUntilTheFirstReportEvenAfterConnect) {
  click(button1());
  // Leaving the start page with "Next" is what asks for the shutdown, so any test that goes
  // through ToSwitchPage starts with one already counted.
  EXPECT_EQ(shutdowns.size(), 1);
  EXPECT_FALSE(connectionPage()->isHidden());
  EXPECT_TRUE(button1()->isHidden());
  EXPECT_EQ(button2()->text(), "Next");
  EXPECT_FALSE(button2()->isEnabled());

  QPushButton* connect = connectionPage()->connectButton();
  click(connect);
  EXPECT_EQ(connects.size(), 1);
  EXPECT_EQ(connect->text(), "Connecting...");
  // The pressed look is separate from being disabled: the button stays enabled, which lets the
  // second click below emit SigConnect again.
  EXPECT_TRUE(connect->isDown());
  EXPECT_TRUE(connect->isEnabled());
  EXPECT_FALSE(button2()->isEnabled());
  click(connect);
  EXPECT_EQ(connects.size(), 2) << "pressing again asks again";

  dialog.ShowConnected({0, 1, 2}, 1);
  EXPECT_TRUE(button2()->isEnabled());
  EXPECT_EQ(connect->text(), "Connect");
  EXPECT_FALSE(connect->isDown());
  SensorMapWidget* map = connectionPage()->sensorMap();
  EXPECT_EQ(visibleMarkers(map), allMarkers());
  // A reported joint lights the marker with the next higher id, so joints 0, 1 and 2 turn markers
  // 1, 2 and 3 green while the other fourteen are merely visible.
  EXPECT_EQ(greenMarkers(map), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(map->sensorCountLabel()->text(), "Connections: 3");
}

// An empty joint list still counts as a report. The markers go from hidden to visible at level 0,
// and "Next" opens although no sensor is connected.
TEST_F(FreqSwitchDlgTest, AReportWithoutSensorsShowsEveryMarkerGreyAndAllowsNext) {
  click(button1());
  dialog.ShowConnected({}, 0);
  SensorMapWidget* map = connectionPage()->sensorMap();
  EXPECT_EQ(map->sensorCountLabel()->text(), "Connections: 0");
  EXPECT_EQ(visibleMarkers(map), allMarkers());
  for (BoneNode* node : map->modelView()->boneNodes())
    EXPECT_EQ(node->currentColor(), node->levelColor(0)) << node->id();
  EXPECT_TRUE(button2()->isEnabled());
}

// All five channels can be current, but only the first three are offered as tiles. A current
// channel of 1 is preselected and leaves nothing to switch; a current channel of 3 has no tile to
// preselect, so the selection falls to 0, which differs from 3 and enables the button.
TEST_F(FreqSwitchDlgTest, TheSwitchPageShowsTheCurrentChannelAndChoosesAmongTheFirstThree) {
  const struct {
    int current;
    const char* picture;
    const char* name;
    int selected;
    bool switchEnabled;
  } cases[] = {
      {0, "1.png", "CH1", 0, false},   {1, "1-2.png", "CH2", 1, false},
      {2, "1-3.png", "CH3", 2, false}, {3, "1-4.png", "CH4", 0, true},
      {4, "1-5.png", "CH5", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each case keeps the selection of the previous case from leaking into this
    // one.
    FreqSwitchDlg fresh;
    // ShowSwitched brings up the switch page by itself, without the clicks through the earlier
    // pages.
    fresh.ShowSwitched({0, 4}, c.current);
    SwitchFreqPage* page = fresh.switchPage();
    EXPECT_FALSE(page->isHidden());
    EXPECT_EQ(label(page, "label_current_channel")->text(), QString("Current channel: ") + c.name);
    EXPECT_TRUE(showsPicture(label(page, "label_current_channel_pic"), c.picture));
    EXPECT_EQ(page->SelectedChannel(), c.selected);
    EXPECT_EQ(label(page, "label_selected_channel")->text(),
              "Selected channel: " + SwitchFreqPage::ChannelName(c.selected));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page->channelTile(i)->IsSelected(), i == c.selected);
    EXPECT_EQ(page->switchButton()->isEnabled(), c.switchEnabled);
    // Joints 0 and 4 of the report are markers 1 and 5.
    EXPECT_EQ(greenMarkers(page->sensorMap()), std::vector<int>({1, 5}));
    EXPECT_EQ(fresh.button1()->text(), "Back");
    EXPECT_EQ(fresh.button2()->text(), "OK");
  }
}

TEST_F(FreqSwitchDlgTest, TheCurrentChannelsTileDisablesSwitch) {
  ToSwitchPage({0, 1}, 1);
  SwitchFreqPage* page = switchPage();
  // The hub is on channel 1, so choosing 2 enables the button, and choosing 1 again below disables
  // it.
  click(page->channelTile(2));
  EXPECT_EQ(page->SelectedChannel(), 2);
  EXPECT_TRUE(page->switchButton()->isEnabled());
  EXPECT_TRUE(page->channelTile(2)->IsSelected());
  EXPECT_FALSE(page->channelTile(0)->IsSelected());
  click(page->channelTile(1));
  EXPECT_EQ(label(page, "label_selected_channel")->text(), "Selected channel: CH2");
  EXPECT_FALSE(page->switchButton()->isEnabled());
  // Pressed anyway (the slot itself): nothing is asked.
  QMetaObject::invokeMethod(page, "on_pushButton_operation_clicked");
  // The slot has to refuse the current channel by itself, because a direct call bypasses the
  // disabled button.
  EXPECT_EQ(switches.size(), 0);
}

TEST_F(FreqSwitchDlgTest, DuringASwitchNothingButSwitchResponds) {
  dialog.show();
  // The later checks look at whether the dialog stays visible, so it has to be really on screen
  // before anything tries to close it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ToSwitchPage({0, 1, 2}, 0);
  SwitchFreqPage* page = switchPage();
  click(page->channelTile(1));
  click(page->switchButton());
  ASSERT_EQ(switches.size(), 1);
  EXPECT_EQ(switches[0][0].toInt(), 1);
  dialog.SetClosable(false);  // as the controller does
  EXPECT_EQ(page->switchButton()->text(), "Switching...");
  EXPECT_TRUE(page->switchButton()->isDown());
  EXPECT_FALSE(button1()->isEnabled());
  EXPECT_FALSE(button2()->isEnabled());

  click(button1());
  click(button2());
  click(page->channelTile(2));
  EXPECT_EQ(page->SelectedChannel(), 1) << "a disabled tile took the press";
  EXPECT_FALSE(page->channelTile(2)->isEnabled());
  // close() and Escape reach a QDialog by different routes, the close event and the key press, so
  // both are tried while the dialog is not closable.
  dialog.close();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(page->isHidden());
  // The one shutdown is from the walk to the switch page; the refused clicks added none.
  EXPECT_EQ(shutdowns.size(), 1);

  click(page->switchButton());
  EXPECT_EQ(switches.size(), 2) << "Switch only looks pressed";

  // ShowSwitched delivers the result and SetClosable lifts the lock. The checks follow both calls,
  // as the controller's answer consists of the two together.
  dialog.ShowSwitched({0, 1, 2}, 1);
  dialog.SetClosable(true);
  EXPECT_EQ(label(page, "label_current_channel")->text(), "Current channel: CH2");
  EXPECT_EQ(page->switchButton()->text(), "Switch");
  EXPECT_FALSE(page->switchButton()->isDown());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(page->channelTile(i)->isEnabled());
  EXPECT_TRUE(button1()->isEnabled());
  EXPECT_TRUE(button2()->isEnabled());
  // The same key that was refused during the switch now rejects the dialog.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(FreqSwitchDlgTest, BackKeepsTheSensorsLitAndNextReturnsToTheSameChannel) {
  ToSwitchPage({0, 1, 2}, 2);
  click(button1());
  EXPECT_FALSE(connectionPage()->isHidden());
  EXPECT_TRUE(switchPage()->isHidden());
  // The connection page still shows the last report after "Back", so "Next" is enabled without a
  // new connect.
  EXPECT_EQ(greenMarkers(connectionPage()->sensorMap()), std::vector<int>({1, 2, 3}));
  EXPECT_TRUE(button2()->isEnabled());
  EXPECT_TRUE(button1()->isHidden());
  click(button2());
  EXPECT_FALSE(switchPage()->isHidden());
  // No new report came in between, so the channel shown is the one from the first connect.
  EXPECT_EQ(switchPage()->CurrentChannel(), 2);
  EXPECT_EQ(greenMarkers(switchPage()->sensorMap()), std::vector<int>({1, 2, 3}));
}

TEST_F(FreqSwitchDlgTest, OkOnTheSwitchPageAccepts) {
  dialog.show();
  ToSwitchPage({0}, 0);
  click(button2());
  // Accepted differs from the initial result of a QDialog, so only a real accept can satisfy this.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ChannelWidget, ShowsItsChannelAndSelection) {
  ChannelWidget tile;
  EXPECT_EQ(tile.size(), QSize(40, 60));
  // A new tile stands for channel 1. File numbers are one higher than the channel, so channel 1
  // uses 5-2.png and channel 4 uses 5-5.png.
  EXPECT_EQ(tile.IconImagePath(), freqManagerResource("5-2.png"));
  EXPECT_EQ(tile.Text(), "CH2");
  EXPECT_EQ(tile.BackgroundImagePath(), freqManagerResource("3-2.png"));
  EXPECT_FALSE(tile.IsSelected());
  // Channels outside 0 to 4 are ignored rather than clamped: clamping would show CH1 for -1 and
  // CH5 for 5.
  for (int outside : {-1, 5}) {
    tile.SetChannel(outside);
    EXPECT_EQ(tile.Text(), "CH2") << outside;
  }
  tile.SetChannel(4);
  EXPECT_EQ(tile.IconImagePath(), freqManagerResource("5-5.png"));
  EXPECT_EQ(tile.Text(), "CH5");
  tile.SetSelected(true);
  EXPECT_EQ(tile.BackgroundImagePath(), freqManagerResource("3-1.png"));
  QSignalSpy pressed(&tile, &ChannelWidget::SigPressed);
  // The point lies near the lower left corner of the 40 by 60 tile, so a press away from its
  // centre has to count too.
  QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(3, 57));
  EXPECT_EQ(pressed.size(), 1);
}

TEST(SwitchFreqPage, NamesTheFiveChannels) {
  const char* names[] = {"CH1", "CH2", "CH3", "CH4", "CH5"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SwitchFreqPage::ChannelName(i), names[i]);
  // The numbers just outside the range give an empty name.
  EXPECT_EQ(SwitchFreqPage::ChannelName(-1), "");
  EXPECT_EQ(SwitchFreqPage::ChannelName(5), "");
}

}  // namespace
