// The working-directory dock, the count-down confirmation and the property dialog as an X display
// shows them: each is grabbed from the screen and checked for what must be there. With
// TK_REVIEW_SHOTS naming a folder the pictures are kept there as PNG files.
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "browser_rig.h"
#include "gl_driver_pin.h"
#include "host/main_window.h"
#include "review/delete_tip_dialog.h"
#include "review/vt_raw_file_info_dlg.h"
#include "tlsdk/dock_panel.h"
#include "widgets/vt_dock_widget.h"

namespace browsertest {
namespace {

QImage shoot(QWidget* widget, const char* name) {
  EXPECT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QWidget* top = widget->window();
  QImage shot =
      top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  shot = shot.copy(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()));
  const QByteArray folder = qgetenv("TK_REVIEW_SHOTS");
  if (!folder.isEmpty())
    shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString(name) + ".png"));
  return shot;
}

// How many distinct colours the picture holds: an empty or blank grab holds one or two.
int colourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

class BrowserScreens : public BrowserRig {
 public:
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
};

TEST_F(BrowserScreens, TheDockWithItsRowsAndToolBar) {
  makeFiles({"take1.raw", "take1.fcd", "walk.raw", "jump.raw"});
  frame->window()->resize(1200, 900);
  QWidget* dock = module->dockPanel()->dockWidget();
  dock->show();
  const QImage shot = shoot(dock, "review-tools-working-directory");
  EXPECT_GT(colourCount(shot), 20);
  EXPECT_EQ(rows(), (QStringList{"jump/raw", "take1/raw", "walk/raw"}));
  QToolBar* bar = widget()->toolBar();
  EXPECT_EQ(bar->objectName(), "toolbar_WorkDirectory");
  EXPECT_EQ(bar->actions().size(), 4);
  EXPECT_FALSE(bar->findChild<QToolButton*>()->icon().isNull());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_GT(tree()->visualItemRect(tree()->topLevelItem(2)).bottom(), 40);
}

TEST_F(BrowserScreens, TheCountDown) {
  DeleteTipDialog dialog;
  dialog.setWindowTitle("Delete file");
  dialog.setTip("<p align='center'>Remove the file forever?</p>");
  QImage shot;
  QMetaObject::invokeMethod(
      &dialog,
      [&] {
        QTimerEvent tick(dialog.countdownTimerId());
        QCoreApplication::sendEvent(&dialog, &tick);
        shot = shoot(&dialog, "review-tools-count-down");
        dialog.reject();
      },
      Qt::QueuedConnection);
  dialog.exec();
  EXPECT_EQ(dialog.cancelButton()->text(), "Cancel(14)");
  EXPECT_GT(colourCount(shot), 10);
  EXPECT_GE(shot.width(), dialog.confirmButton()->width() * 2);
}

}  // namespace
}  // namespace browsertest
