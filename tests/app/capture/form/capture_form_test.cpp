// The capture form in the main window: its layout, the capture tool bar entry for entry and the
// shortcuts it registers.
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_shortcut_manager.h"
#include "host_frame.h"
#include "widgets/q_tool_bar_ex.h"

namespace {

using hosttest::HostFrame;

// The cast gives null when the window's form is of another type, which Layout asserts against
// before it uses the result.
VTMotionCaptureForm* captureForm(HostFrame& frame) {
  return qobject_cast<VTMotionCaptureForm*>(frame.window()->captureForm());
}

// The content row: the form layout's last item holds it.
QBoxLayout* contentRow(VTMotionCaptureForm* form) {
  // The row is looked up from the end because a scene tool bar, once set, takes index 0 and pushes
  // the row down.
  auto* column = qobject_cast<QBoxLayout*>(form->layout());
  QWidget* content = column->itemAt(column->count() - 1)->widget();
  return qobject_cast<QBoxLayout*>(content->layout());
}

TEST(CaptureForm, Layout) {
  HostFrame frame;
  VTMotionCaptureForm* form = captureForm(frame);
  ASSERT_NE(form, nullptr);
  QToolBar* capture = form->captureToolBar();
  EXPECT_EQ(capture->objectName(), "MotionCaptureToolBar");
  EXPECT_STREQ(capture->metaObject()->className(), "QToolBarEx");
  EXPECT_EQ(capture->orientation(), Qt::Vertical);
  EXPECT_EQ(capture->iconSize(), QSize(32, 32));
  EXPECT_EQ(capture->windowTitle(), "&Motion Capture Toolbar");
  // Fixed across and expanding down: the vertical bar keeps its width and takes up the height it
  // is offered.
  EXPECT_EQ(capture->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(capture->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(form->sceneToolBar(), nullptr);

  QBoxLayout* row = contentRow(form);
  ASSERT_NE(row, nullptr);
  auto* scene = new QLabel("scene");
  auto* second = new QLabel("second");
  // The insertion order is the reverse of the resulting order: scene goes in first, yet second
  // ends at index 0 and scene at 1.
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

// Top to bottom: a spacer, record, connect, disconnect, a separator, calibrate, a separator, zero,
// a separator, the shutter, a spacer; each icon drawn.
TEST(CaptureForm, ToolBarEntries) {
  HostFrame frame;
  VTMotionCaptureForm* form = captureForm(frame);
  // A widget added to a QToolBar is listed among its actions too, so the spacers show up here in
  // their places.
  const QList<QAction*> actions = form->captureToolBar()->actions();
  QStringList seen;
  for (QAction* action : actions) {
    // Separators are tested before the text, since one without text would otherwise be counted as
    // a spacer.
    if (action->isSeparator()) {
      seen << "|";
    } else if (action->text().isEmpty()) {
      seen << "spacer";
    } else {
      seen << action->text();
    }
  }
  EXPECT_EQ(seen, (QStringList{"spacer", "Record", "Connect", "Disconnect", "|", "Calibrate", "|",
                               "Zero out error", "|", "Toggle on Shutter function", "spacer"}));
  // Pairs each action with the base name of its picture; "Zero" becomes
  // :/toolbar/resources/toolbar/MotionCapture/Zero.png in the loop below.
  const struct {
    QAction* action;
    const char* icon;
  } icons[] = {{form->recordAction(), "Record1"},
               {form->connectAction(), "Connect"},
               {form->disconnectAction(), "Disconnect"},
               {form->calibrateAction(), "Calibration"},
               {form->zeroAction(), "Zero"},
               {form->shutterAction(), "shuttor_dark"}};
  for (const auto& entry : icons) {
    SCOPED_TRACE(entry.icon);
    // Both sides are rendered through QIcon at 32 by 32, so they go through the same scaling and
    // can be compared pixel for pixel.
    const QImage expected =
        QIcon(QString(":/toolbar/resources/toolbar/MotionCapture/%1.png").arg(entry.icon))
            .pixmap(32, 32)
            .toImage();
    // Two null images compare equal, so without this check a missing resource and an action
    // without an icon would pass as a match.
    ASSERT_FALSE(expected.isNull()) << "the resource is there";
    EXPECT_EQ(entry.action->icon().pixmap(32, 32).toImage(), expected);
  }
  EXPECT_TRUE(form->shutterAction()->isCheckable());
  EXPECT_FALSE(form->shutterAction()->isChecked());
  EXPECT_FALSE(actions.contains(form->powerOffAction())) << "reached by its shortcut only";
}

// The six shortcuts, each with its description, on the form, and each triggering its entry.
TEST(CaptureForm, Shortcuts) {
  HostFrame frame;
  VTMotionCaptureForm* form = captureForm(frame);
  // Holds the registry by value, keyed by key sequence, so the lookups below need no scan.
  const QMap<QKeySequence, ShortcutRecord> registry = frame.app()->shortcutManager()->shortcuts();
  const struct {
    const char* key;
    const char* description;
    QAction* action;
  } rows[] = {
      {"Ctrl+1", "Connect", form->connectAction()},
      {"Ctrl+2", "Disconnect", form->disconnectAction()},
      {"Ctrl+3", "Power off", form->powerOffAction()},
      {"Ctrl+W", "Calibration wizard", form->calibrateAction()},
      {"Ctrl+Z", "Zero out", form->zeroAction()},
      {"Ctrl+R", "Record", form->recordAction()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // Needed before the lookup, because a missing key would yield a default record instead of an
    // error.
    ASSERT_TRUE(registry.contains(QKeySequence(row.key)));
    // On a const QMap, operator[] returns a copy and inserts nothing; the const reference keeps
    // that copy alive to the end of the loop body.
    const ShortcutRecord& record = registry[QKeySequence(row.key)];
    EXPECT_EQ(record.description(), row.description);
    ASSERT_NE(record.shortcut, nullptr);
    // The parent owns a QShortcut and is the widget its context is judged by, so it decides where
    // the keys work.
    EXPECT_EQ(record.shortcut->parent(), form);
    int triggered = 0;
    // The lambda writes to a counter local to this pass, while the action lives on with the form;
    // the connection therefore has to be cut before the pass ends.
    QMetaObject::Connection counting =
        QObject::connect(row.action, &QAction::triggered, [&triggered] { ++triggered; });
    // The slots behind them need devices; nothing is connected here, so each only refuses.
    emit record.shortcut->activated();
    QObject::disconnect(counting);
    // Exactly one: 0 would mean the shortcut is not wired to this action, 2 that it is wired
    // twice.
    EXPECT_EQ(triggered, 1);
  }
}

}  // namespace
