// The export dialog as the screen shows it, on an X display of its own in the dark style, with
// each of its three option forms: the BVH form (rotation and displacement), the processed BVH form
// (with the T-pose choice) and the calculation form. The texts of each form are checked where the
// screen shows them; with TK_EXPORT_SHOTS naming a folder the shots are kept there as PNG files.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "export_frame.h"
#include "gl_driver_pin.h"
#include "host/tellur_application.h"

namespace {

using exporttest::ExportFrame;

class ExportDialogScreenshot : public ExportFrame {
 protected:
  static void SetUpTestSuite() { testsupport::pinGlDriver(); }
  void SetUp() override {
    ASSERT_TRUE(rig.opened);
    frame->app()->SetStyleSheet(0);
    openDialog();
    ASSERT_TRUE(dialog()->isVisible());
  }
  // The dialog as the screen shows it, with the format chosen.
  QImage shoot(const char* format, const char* name) {
    fileType()->setCurrentText(format);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog()));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QImage shot = dialog()
                      ->screen()
                      ->grabWindow(dialog()->winId())
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    const QByteArray folder = qgetenv("TK_EXPORT_SHOTS");
    if (!folder.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
    return shot;
  }
  // The distinct colours of a widget's area in the shot: text draws several.
  int colours(const QImage& shot, const QWidget* widget) const {
    const QRect area(widget->mapTo(dialog(), QPoint(0, 0)), widget->size());
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) seen.insert(shot.pixel(x, y));
    }
    return seen.size();
  }
  // The visible labels of the option form, in reading order.
  QStringList formTexts() const {
    QWidget* form = find<QScrollArea>("ExportConfig")->widget();
    QStringList texts;
    for (QLabel* label : form->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    }
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
      if (box->isVisible()) texts << box->text();
    }
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) texts << box->title();
    return texts;
  }
};

TEST_F(ExportDialogScreenshot, ShowsTheDialogWithEachOptionForm) {
  const struct {
    const char* format;
    const char* file;
    QStringList texts;
  } cases[] = {
      {"Biovision BVH(*.bvh)", "export-front-bvh.png", {"Rotation:", "Displacement"}},
      {"Processed BVH(*.bvh)",
       "export-front-processed.png",
       {"Rotation:", "Add T-Pose:", "Displacement"}},
      {"Calculation Files (*.calc)",
       "export-front-calc.png",
       {"Quaternion", "Acceleration", "Angular velocity"}},
      {"FBX binary (*.fbx)", "export-front-fbx.png", {"Rotation:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const QImage shot = shoot(c.format, c.file);
    EXPECT_EQ(shot.size(), dialog()->size() * dialog()->devicePixelRatio());
    EXPECT_EQ(formTexts(), c.texts);
    // The form's area and the table's show drawn text, not a flat fill.
    EXPECT_GT(colours(shot, find<QScrollArea>("ExportConfig")), 4);
    EXPECT_GT(colours(shot, table()), 4);
  }
  EXPECT_EQ(dialog()->size(), QSize(705, 428));
}

}  // namespace
