/*
 * Checks the capture form reached through the main window: where its tool bars and central widgets
 * land, and that recording is refused while no device is connected. Each test builds its own
 * HostFrame, which supplies the window and gathers the message boxes shown. contentRow goes from
 * the form's layout to the row that the layout test then reads by index.
 */
#include <QBoxLayout>
#include <QLabel>
#include <QToolBar>

#include <gtest/gtest.h>

#include "capture/q_tool_bar_ex.h"
#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host_frame.h"

namespace {

using hosttest::HostFrame;

// The content row: the form layout's last item holds it.
QBoxLayout* contentRow(VTMotionCaptureForm* form) {
  auto* column = qobject_cast<QBoxLayout*>(form->layout());
  QWidget* content = column->itemAt(column->count() - 1)->widget();
  return qobject_cast<QBoxLayout*>(content->layout());
}

TEST(CaptureForm, Layout) {
  HostFrame frame;
  VTMotionCaptureForm* form = frame.window()->captureForm();
  QToolBar* capture = form->captureToolBar();
  EXPECT_EQ(capture->objectName(), "MotionCaptureToolBar");
  EXPECT_STREQ(capture->metaObject()->className(), "QToolBarEx");
  EXPECT_EQ(capture->orientation(), Qt::Vertical);
  EXPECT_EQ(capture->iconSize(), QSize(32, 32));
  EXPECT_EQ(capture->windowTitle(), "&Motion Capture Toolbar");
  EXPECT_EQ(form->sceneToolBar(), nullptr);

  QBoxLayout* row = contentRow(form);
  ASSERT_NE(row, nullptr);
  auto* scene = new QLabel("scene");
  auto* second = new QLabel("second");
  // Each insertion goes to the front: scene starts at index 0 and moves to 1 when second arrives,
  // while the capture bar keeps the last index.
  form->InsertCentralWidget(scene);
  form->InsertCentralWidget(second);
  EXPECT_EQ(row->itemAt(0)->widget(), second);
  EXPECT_EQ(row->itemAt(1)->widget(), scene);
  EXPECT_EQ(row->itemAt(row->count() - 1)->widget(), capture) << "the capture tool bar stays right";

  auto* sceneBar = new QToolBarEx("Scene");
  form->SetSceneToolBar(sceneBar);
  EXPECT_EQ(form->sceneToolBar(), sceneBar);
  EXPECT_EQ(form->layout()->itemAt(0)->widget(), sceneBar) << "above the content row";
}

TEST(CaptureForm, RecordingNeedsADevice) {
  HostFrame frame;
  VTMotionCaptureForm* form = frame.window()->captureForm();
  EXPECT_FALSE(form->BeginRecord(QString()));
  EXPECT_EQ(frame.boxTexts(), QStringList{"There is no device connecting."});
  EXPECT_EQ(frame.boxes().back().title, "Warning");
  EXPECT_FALSE(form->IsRecording());
  // Ending without a recording in progress must be harmless: the application's record state still
  // reads 0 afterwards.
  form->EndRecord();
  EXPECT_EQ(frame.app()->recordState(), 0);
}

}  // namespace
