// The GUI manager's overlays, the searching hint and the picture box, over the application frame.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "host/hint_searching_sensors.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;

TEST(GuiManager, TheLoadingOverlaySitsInTheMiddleAndHoldsItsParentDisabled) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  gui->hideLoading();  // none shown: nothing happens
  EXPECT_TRUE(parent.isEnabled());

  // -1 for both coordinates means the middle: (400 - 64) / 2 = 168 across and (300 - 64) / 2 = 118
  // down, as checked below.
  gui->showLoading(&parent, -1, -1, true);
  // A QPointer turns null when its object is deleted. The check after hideLoading(), with no event
  // loop in between, therefore proves that the overlay is deleted at once.
  QPointer<QLabel> overlay = gui->loadingOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->parentWidget(), &parent);
  EXPECT_TRUE(overlay->isWindow());
  EXPECT_TRUE(overlay->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(overlay->size(), QSize(64, 64));
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(parent.mapFromGlobal(overlay->pos()), QPoint(168, 118));
  ASSERT_NE(overlay->movie(), nullptr);
  EXPECT_EQ(overlay->movie()->fileName(), ":/movie/resources/movie/loading.gif");
  EXPECT_TRUE(overlay->movie()->isValid()) << "the animation is a resource of the program";
  EXPECT_EQ(overlay->movie()->state(), QMovie::Running);
  EXPECT_FALSE(parent.isEnabled());

  // Asks for no disabling this time, but neither the overlay nor its settings change, and a single
  // hideLoading() is enough afterwards.
  gui->showLoading(&parent, -1, -1, false);
  EXPECT_EQ(gui->loadingOverlay(), overlay) << "a second show is ignored";
  gui->placeLoading(10, 20);
  EXPECT_EQ(parent.mapFromGlobal(overlay->pos()), QPoint(10, 20));

  gui->hideLoading();
  EXPECT_TRUE(overlay.isNull());
  EXPECT_TRUE(parent.isEnabled());

  // Without a parent of the caller's, the main window's; the disable flag off keeps it enabled.
  gui->showLoading(nullptr, -1, -1, false);
  ASSERT_NE(gui->loadingOverlay(), nullptr);
  EXPECT_EQ(gui->loadingOverlay()->parentWidget(), frame.window());
  EXPECT_TRUE(frame.window()->isEnabled());
  gui->hideLoading();
}

TEST(GuiManager, TheSearchingHintCountsItsRequests) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  MainWindow* window = frame.window();
  gui->hideSearchingHint();  // none shown: nothing happens
  EXPECT_FALSE(gui->isSearchingHintShown());

  // Played in order on one manager: each row builds on the state left by the row before. The hint
  // lives as long as its count of requests is above zero.
  const struct {
    const char* step;
    bool show;  // else hide
    bool disable;
    int requests;  // 0: no hint
    bool windowEnabled;
  } steps[] = {
      {"the first show disables", true, true, 1, false},
      {"a second show counts", true, false, 2, false},
      {"the first hide leaves it", false, false, 1, false},
      {"the last hide ends it", false, false, 0, true},
      {"a show without disabling", true, false, 1, true},
      {"its hide re-enables anyway", false, false, 0, true},
  };
  QPointer<HintSearchingSensors> hint;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.show) {
      // The text carries the count, so the second show passes "Searching 2". The caption must
      // still read "Searching 1".
      gui->showSearchingHint(QString("Searching %1").arg(s.requests), nullptr, s.disable, 1);
    } else {
      // Applies to the two hides that end a hint. In the last row the window was never disabled,
      // so it is disabled by hand here; otherwise the check that hiding re-enables it would pass
      // without any effect.
      if (s.windowEnabled && s.requests == 0 && !s.disable) window->setEnabled(false);
      gui->hideSearchingHint();
    }
    EXPECT_EQ(gui->isSearchingHintShown(), s.requests > 0);
    if (s.requests > 0) {
      hint = gui->searchingHint();
      ASSERT_NE(hint, nullptr);
      EXPECT_EQ(hint->requestCount(), s.requests);
      EXPECT_EQ(hint->caption(), "Searching 1") << "the second show's text is ignored";
    }
    EXPECT_EQ(window->isEnabled(), s.windowEnabled);
  }
  // Deletion on close goes through deleteLater(), which waits for an event loop. Sending the
  // deferred deletes by hand makes it happen now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(hint.isNull()) << "the hint closed and deleted itself";
}

TEST(GuiManager, TheSearchingHintsPictureAndWheel) {
  // Style 1 has one picture for both languages. Style 2 has a picture of its own for "zh_cn" and
  // falls back to the common one for other codes, the empty one included.
  const struct {
    int style;
    const char* code;
    const char* picture;
  } cases[] = {
      {1, "en_us", ":/pic/resources/pic/Searching.png"},
      {1, "zh_cn", ":/pic/resources/pic/Searching.png"},
      {2, "en_us", ":/pic/resources/pic/Searching_steady.png"},
      {2, "zh_cn", ":/pic/resources/pic/Searching_steady_zh_cn.png"},
      {2, "", ":/pic/resources/pic/Searching_steady.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HintSearchingSensors::backgroundFor(c.style, c.code), c.picture)
        << c.style << " " << c.code;
    // Loads the picture from the program's resources, so a path that is well formed but not built
    // in fails here.
    const QImage picture(c.picture);
    EXPECT_EQ(picture.size(), QSize(250, 250)) << c.picture;
    EXPECT_TRUE(picture.hasAlphaChannel()) << c.picture;
  }

  HostFrame frame;
  QWidget parent;
  parent.setGeometry(100, 100, 600, 400);
  parent.show();
  HintSearchingSensors hint(&parent, "Searching", 2);
  EXPECT_EQ(hint.backgroundPath(), ":/pic/resources/pic/Searching_steady.png") << "in English";
  EXPECT_EQ(hint.size(), QSize(250, 250));
  EXPECT_TRUE(hint.isWindow());
  EXPECT_EQ(hint.windowModality(), Qt::WindowModal);
  EXPECT_TRUE(hint.testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_FALSE(hint.mask().isEmpty()) << "shaped by its picture";
  EXPECT_FALSE(hint.mask().contains(QPoint(2, 2))) << "a round window: the corners are out";
  EXPECT_TRUE(hint.mask().contains(QPoint(125, 125)));
  EXPECT_EQ(hint.geometry().center(), parent.geometry().center()) << "over its parent";
  EXPECT_EQ(hint.angle(), 0.0);
  for (int tick = 1; tick <= 3; ++tick) {
    // The tick is sent by hand with the hint's own timer id, so the test need not wait for real
    // time. Each one turns the wheel by 20 degrees: 20, 40, 60.
    QTimerEvent event(hint.tickTimerId());
    QApplication::sendEvent(&hint, &event);
    EXPECT_EQ(hint.angle(), 20.0 * tick);
  }
  // An id that is not the hint's, to show that the handler compares ids.
  QTimerEvent other(hint.tickTimerId() + 1000);
  QApplication::sendEvent(&hint, &other);
  EXPECT_EQ(hint.angle(), 60.0) << "another timer turns nothing";
  // With the attribute left on, closing the hint would call delete on a stack object.
  hint.setAttribute(Qt::WA_DeleteOnClose, false);  // it lives on the stack here
}

TEST(GuiManager, ThePictureBoxAnswersNoShowWhenSwitchedOff) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  VTSettings* settings = frame.app()->settings();
  const QString key = "TELLUR_PRO_UILayout/GuiManager/imageBox/hint";
  const QStringList buttons{"Go", "Stop"};
  // false stands for "do not show again"; the box's tick is the inverse of the stored value.
  settings->setValue(key, false);
  int shown = 0;
  // Stands in for running the dialog modally, which would block the test. Here it should not be
  // called at all.
  gui->setModalRunner([&shown](QDialog&) {
    ++shown;
    return 0;
  });
  EXPECT_EQ(gui->imageBox(":/pic/resources/pic/info.png", "Hint", nullptr, QSize(), 2, buttons,
                          "hint", true),
            "NOSHOW");
  EXPECT_EQ(shown, 0);

  // Without the honour flag it shows, its box ticked; the pressed button's text comes back.
  gui->setModalRunner([&shown](QDialog& dialog) {
    ++shown;
    auto* tick = dialog.findChild<QCheckBox*>();
    EXPECT_NE(tick, nullptr);
    if (tick) {
      EXPECT_TRUE(tick->isChecked());
    }
    // The click inside the runner is what chooses the answer: imageBox returns "Stop", the text of
    // the button, whatever number the runner returns.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      if (button->text() == "Stop") button->click();
    }
    return 1;
  });
  EXPECT_EQ(gui->imageBox(":/pic/resources/pic/info.png", "Hint", nullptr, QSize(), 2, buttons,
                          "hint", false),
            "Stop");
  EXPECT_EQ(shown, 1);
  // The runner holds a reference to the local variable shown, which is destroyed before the frame,
  // so it must not stay installed.
  gui->setModalRunner(nullptr);
}

// The tick is stored whatever button was pressed, and a ticked question then answers Yes; only the
// reset of all layouts clears it.
TEST(GuiManager, ADontShowTickStaysUntilTheLayoutsAreReset) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  const QString key = "TELLUR_PRO_UILayout/GuiManager/messageBox/TellurApplication::OpenFile";
  int shown = 0;
  gui->setModalRunner([&shown](QDialog& dialog) {
    ++shown;
    // The cast holds because this box is a QMessageBox. The tick is set but the answer is No, the
    // pair that separates storing the tick from storing the answer.
    static_cast<QMessageBox&>(dialog).checkBox()->setChecked(true);
    return static_cast<int>(QMessageBox::No);
  });
  EXPECT_EQ(gui->messageBoxWithDontShow("TellurApplication::OpenFile", "Stop recording?", 1),
            QMessageBox::No);
  EXPECT_TRUE(frame.app()->settings()->value(key).toBool());
  // Answered from the store alone: shown stays at 1, and the result is Yes although the user had
  // pressed No.
  EXPECT_EQ(gui->messageBoxWithDontShow("TellurApplication::OpenFile", "Stop recording?", 1),
            QMessageBox::Yes);
  EXPECT_EQ(shown, 1);

  frame.window()->OnResetLayout();
  EXPECT_FALSE(frame.app()->settings()->contains(key));
  EXPECT_FALSE(frame.app()->settings()->contains("TELLUR_PRO_UILayout/EnableWelcomeShow"))
      << "the welcome switch goes with the group";
  // With the key gone the question is asked again, and the runner's No comes back.
  EXPECT_EQ(gui->messageBoxWithDontShow("TellurApplication::OpenFile", "Stop recording?", 1),
            QMessageBox::No);
  EXPECT_EQ(shown, 2);
  gui->setModalRunner(nullptr);
}

}  // namespace
