// The radio-channel wizard on a display of its own (Xvfb): what the screen shows of its three
// pages, and the whole wizard on the simulated hub, run by the controller with the test playing
// the user.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <set>

#include "hub_rig.h"
#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"
#include "tools/freq_controller.h"
#include "tools/freq_pictures.h"
#include "tools/sensor_map_widget.h"
#include "tools/start_page.h"
#include "tools_frame.h"
#include "wizard_steps.h"

namespace {

using namespace toolstest;

const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kGrey = qRgb(70, 77, 85);

// What the X server shows of the dialog's window.
QImage screenOf(QWidget& window) {
  QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
  if (!screen) return QImage();
  return screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Grabs the screen until `shows` holds for it (what was painted may reach the server later);
// the last grab either way.
QImage screenShowing(QWidget& window, const std::function<bool(const QImage&)>& shows) {
  QImage shot;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        shot = screenOf(window);
        return !shot.isNull() && shows(shot);
      },
      30000));
  return shot;
}

// The centre of a sensor marker, in the window's pixels.
QPoint markerCentre(QWidget& window, SensorMapWidget* map, int id) {
  ModelView* view = map->modelView();
  BoneNode* node = view->boneNode(id);
  const QPointF scene = node->mapToScene(node->boundingRect().center());
  return view->viewport()->mapTo(&window, view->mapFromScene(scene));
}

// A point of a tile's background beside its icon and its name.
QPoint tileBackground(QWidget& window, QWidget* tile) {
  return tile->mapTo(&window, QPoint(3, tile->height() / 3));
}

class WizardScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  FreqSwitchDlg dialog;
};

TEST_F(WizardScreens, TheStartPageShowsTheHubAndTheWarning) {
  auto* picture = dialog.startPage()->findChild<QLabel*>("label_icon");
  auto* text = dialog.startPage()->findChild<QLabel*>("label");
  const QImage hub = QPixmap(freqManagerResource("1.png")).toImage();
  // The channel's disc on the hub, and the text's box.
  const QPoint disc(45, 70);
  const QPoint onScreen = picture->mapTo(&dialog, picture->contentsRect().topLeft() + disc);
  const QRect textBox(text->mapTo(&dialog, QPoint(0, 0)), text->size());
  const QImage shot =
      screenShowing(dialog, [&](const QImage& s) { return s.pixel(onScreen) == hub.pixel(disc); });
  EXPECT_EQ(shot.pixel(onScreen), hub.pixel(disc));
  std::set<QRgb> inText;
  for (int y = textBox.top(); y <= textBox.bottom(); y += 2)
    for (int x = textBox.left(); x <= textBox.right(); x += 2) inText.insert(shot.pixel(x, y));
  EXPECT_GT(inText.size(), 2u) << "no text drawn";
}

TEST_F(WizardScreens, TheConnectionPageShowsTheBodyWithoutMarkersUntilAReport) {
  click(dialog.button1());
  SensorMapWidget* map = dialog.connectionPage()->sensorMap();
  const QPoint hips = markerCentre(dialog, map, 1);
  const QImage shot =
      screenShowing(dialog, [&](const QImage& s) { return s.pixel(hips) == qRgb(120, 128, 138); });
  // The body's line through the hips, where the marker will be.
  EXPECT_EQ(shot.pixel(hips), qRgb(120, 128, 138));
  for (int id = 1; id <= 17; ++id) {
    const QRgb pixel = shot.pixel(markerCentre(dialog, map, id));
    EXPECT_NE(pixel, kGreen) << id;
    EXPECT_NE(pixel, kGrey) << id;
  }
}

TEST_F(WizardScreens, TheSwitchPageLightsTheConnectedSensorsAndTheSelectedTile) {
  dialog.ShowSwitched({0, 1, 2}, 0);
  SensorMapWidget* map = dialog.switchPage()->sensorMap();
  auto expected = [](int id) { return id <= 3 ? kGreen : kGrey; };
  const QImage shot = screenShowing(dialog, [&](const QImage& s) {
    for (int id = 1; id <= 17; ++id)
      if (s.pixel(markerCentre(dialog, map, id)) != expected(id)) return false;
    return true;
  });
  for (int id = 1; id <= 17; ++id)
    EXPECT_EQ(shot.pixel(markerCentre(dialog, map, id)), expected(id)) << id;
  SwitchFreqPage* page = dialog.switchPage();
  const QRgb selected = shot.pixel(tileBackground(dialog, page->channelTile(0)));
  const QRgb other1 = shot.pixel(tileBackground(dialog, page->channelTile(1)));
  const QRgb other2 = shot.pixel(tileBackground(dialog, page->channelTile(2)));
  EXPECT_NE(selected, other1);
  EXPECT_EQ(other1, other2);
}

TEST(WizardOnTheHub, ConnectsAndSwitchesToCH2ThroughTheController) {
  // The simulator's own channel, 2440 MHz, is none of the table's: it shows as CH1.
  DeviceRig devices({discoverytest::deviceOptions(suitsim::DeviceKind::Drivara)});
  ASSERT_TRUE(devices.WaitForEquipments(1));
  ToolsFrame frame;
  QString connectedChannel, switchedChannel, sensorCount;
  bool closableAfter = false;
  frame.drive([&](QDialog& shown) {
    auto& dialog = static_cast<FreqSwitchDlg&>(shown);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return -2;
    if (!connectSuit(dialog)) return -3;
    sensorCount = dialog.connectionPage()->sensorMap()->sensorCountLabel()->text();
    click(dialog.button2());
    connectedChannel = currentChannelText(dialog);
    click(dialog.switchPage()->channelTile(1));
    click(dialog.switchPage()->switchButton());
    if (!switchAnswered(dialog)) return -4;
    switchedChannel = currentChannelText(dialog);
    closableAfter = dialog.IsClosable();
    click(dialog.button2());
    return dialog.result();
  });
  FreqController controller(nullptr, devices.manager.get(), &devices.holder);
  EXPECT_EQ(controller.Exec(), QDialog::Accepted);
  EXPECT_EQ(sensorCount, "Connections: 17");
  EXPECT_EQ(connectedChannel, "Current channel: CH1");
  EXPECT_EQ(switchedChannel, "Current channel: CH2");
  EXPECT_TRUE(closableAfter);
  EXPECT_TRUE(frame.host.boxes.empty());
  EXPECT_EQ(devices.Received(0, {"power-off"}), std::vector<std::string>{"power-off"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
