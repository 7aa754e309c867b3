// The mode-match hint: its fixed form, the template of the current language, the markers it lights
// for a hub's sensors, and the answer each way of leaving it gives.
#include <QCoreApplication>
#include <QPushButton>
#include <QResizeEvent>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "dialog_rigs.h"

namespace {

namespace ts = tlcore::solver;

using HintRig = sensormaptest::ModeHintRig;

TEST(ModeHint, IsBuiltAsGiven) {
  // The rig comes before the dialog so that the compiled resources and the host that reports the
  // language code are in place when the dialog is built, and outlive it.
  HintRig rig;
  ModeMatchHintDlg dialog;
  EXPECT_EQ(dialog.objectName(), "ModeMatchHintDlg");
  EXPECT_EQ(dialog.minimumSize(), QSize(1043, 690));
  EXPECT_EQ(dialog.maximumSize(), QSize(1043, 690));
  EXPECT_EQ(dialog.windowTitle(), "Mode Hint");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  const struct {
    const char* name;
    QRect geometry;
    const char* text;
  } widgets[] = {
      {"modeViewContainer", {20, 20, 1000, 600}, nullptr},
      {"bthReconnect", {840, 651, 80, 25}, "Reconnect"},
      {"btnContinue", {937, 651, 80, 25}, "Continue"},
  };
  for (const auto& w : widgets) {
    auto* widget = dialog.findChild<QWidget*>(w.name);
    ASSERT_NE(widget, nullptr) << w.name;
    EXPECT_EQ(widget->geometry(), w.geometry) << w.name;
    // The container is no push button, so the cast gives null and its null text is never compared.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), w.text);
      EXPECT_EQ(button->minimumHeight(), 25);
    }
  }
  // The view covers its container, now and after every resize.
  auto* container = dialog.findChild<QWidget*>("modeViewContainer");
  EXPECT_EQ(dialog.modelView()->parentWidget(), container);
  dialog.show();
  EXPECT_EQ(dialog.modelView()->geometry(), QRect(0, 0, 1000, 600));
  container->resize(800, 500);
  dialog.resize(1043, 690);
  // The dialog already has its fixed size of 1043 x 690, so the resize call above changes nothing
  // and Qt sends no event for it. The event sent by hand makes the dialog fit the view to the
  // container's new 800 x 500.
  QResizeEvent resize(dialog.size(), dialog.size());
  QCoreApplication::sendEvent(&dialog, &resize);
  EXPECT_EQ(dialog.modelView()->geometry(), QRect(0, 0, 800, 500));
}

TEST(ModeHint, EveryMarkerStartsHiddenAndGreen) {
  HintRig rig;
  ModeMatchHintDlg dialog;
  const QList<BoneNode*> markers = dialog.modelView()->boneNodes();
  EXPECT_EQ(markers.size(), 66);
  for (BoneNode* marker : markers) {
    EXPECT_FALSE(marker->isVisible()) << marker->id();
    EXPECT_EQ(marker->ratio(), 100.0) << marker->id();
  }
}

TEST(ModeHint, TheLanguagePicksTheTemplate) {
  const struct {
    const char* code;
    const char* picture;
  } cases[] = {
      {"zh_cn", "://resource/modeltemplate/mode_match_hint_zh_cn.png"},
      {"en_us", "://resource/modeltemplate/mode_match_hint.png"},
      {"", "://resource/modeltemplate/mode_match_hint.png"},
  };
  HintRig rig;
  for (const auto& c : cases) {
    // Set before the dialog is constructed, since the background is checked without running it. An
    // empty code gets the same picture as en_us.
    rig.frame.host.languageCode = c.code;
    ModeMatchHintDlg dialog;
    EXPECT_EQ(dialog.modelView()->backgroundPath(), c.picture) << c.code;
    EXPECT_EQ(dialog.modelView()->boneNodes().size(), 66) << c.code;
  }
}

TEST(ModeHint, LightsTheBoundBonesOnEveryFigureThatHasThem) {
  HintRig rig;
  ASSERT_NE(rig.hub.actor, nullptr);
  // The hub's map must have put sensor 22 on bone 18, or the markers expected below would have no
  // binding behind them.
  ASSERT_EQ(rig.hub.layer.actorSolver.GetSensorId(18, rig.hub.actor), 22);
  ModeMatchHintDlg dialog;
  std::vector<int> lit;
  rig.frame.drive([&](QDialog& shown) {
    EXPECT_EQ(&shown, &dialog);
    // Read inside the driver, while ExecForActor is still running the dialog. In the expected ids
    // a marker is the figure's base (0, 200 or 400) plus bone + 1: bone 8 gives 9, 209 and 409,
    // while bone 18 gives only 219 and 419. The comparison also depends on their order.
    lit = HintRig::visibleMarkers(dialog);
    return 0;
  });
  dialog.ExecForActor(rig.hub.actor);
  // The arm figure has only the right arm; the upper body and the full body have all three.
  EXPECT_EQ(lit, sensormaptest::hipsSpineArmMarkers());
  EXPECT_EQ(rig.frame.host.modalRuns, 1);
}

TEST(ModeHint, EachWayOutGivesItsAnswer) {
  const struct {
    const char* way;
    std::function<void(QDialog&)> leave;
    int answer;
  } cases[] = {
      {"Reconnect", [](QDialog& d) { d.findChild<QPushButton*>("bthReconnect")->click(); }, 0},
      {"Continue", [](QDialog& d) { d.findChild<QPushButton*>("btnContinue")->click(); }, 1},
      {"the title bar's close", [](QDialog& d) { d.close(); }, 1},
      {"Escape", [](QDialog& d) { static_cast<QDialog&>(d).reject(); }, 1},
  };
  HintRig rig;
  for (const auto& c : cases) {
    // A new dialog for each case keeps one answer from reaching the next; the rig is shared, and
    // each run uses up the one driver queued for it.
    ModeMatchHintDlg dialog;
    rig.frame.drive([&c](QDialog& shown) {
      // Shown first, so that the visibility check after leaving proves that this way out closed
      // it.
      shown.show();
      c.leave(shown);
      EXPECT_FALSE(shown.isVisible()) << c.way;
      return shown.result();
    });
    EXPECT_EQ(dialog.ExecForActor(rig.hub.actor), c.answer) << c.way;
  }
}

// A reconnect answered once does not stay: the next run starts from Continue again.
TEST(ModeHint, EveryRunStartsFromContinue) {
  HintRig rig;
  ModeMatchHintDlg dialog;
  rig.frame.drive([](QDialog& d) {
    d.findChild<QPushButton*>("bthReconnect")->click();
    return 0;
  });
  ASSERT_EQ(dialog.ExecForActor(rig.hub.actor), 0);
  // This driver touches nothing and returns 0, just as the first one did, yet the answer must be
  // 1. So the answer follows the button pressed during the run, not the modal runner's return
  // value.
  rig.frame.drive([](QDialog&) { return 0; });
  EXPECT_EQ(dialog.ExecForActor(rig.hub.actor), 1);
}

}  // namespace
