/*
 * Drives the dock widget with its own title bar, the container and label that treat mouse presses
 * differently, and the key sequence editor, then reads the widgets' state back. Input is made by
 * hand and passed to QApplication::sendEvent, which returns only after the handlers ran, so
 * expectations can follow directly. Dock tests that need a real main window share DockedPanel,
 * while the others build a bare widget. No test creates the QApplication, so one must exist before
 * they run.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

#include <gtest/gtest.h>

#include "widgets/qkeysequenceeditex.h"
#include "widgets/qlabel_ex.h"
#include "widgets/qwidget_ex.h"
#include "widgets/vt_dock_widget.h"

namespace {

// Sends the double-click event alone, without the presses and releases a real mouse adds, so only
// a double-click handler can react. sendEvent does not take ownership, which is why the event may
// live on the stack.
void doubleClick(QWidget* widget) {
  QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A dock widget in a shown main window.
struct DockedPanel {
  DockedPanel() {
    dock = new VTDockWidget("Panel", &window);
    dock->setObjectName("Panel");
    dock->setWidget(new QLabel("content"));
    window.setCentralWidget(new QWidget);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    // Delivers the events queued by show(), so that a test starts from a settled layout.
    QApplication::processEvents();
  }
  QMainWindow window;
  // Owned by `window` as its child and deleted with it, so it needs no cleanup here.
  VTDockWidget* dock;
};

TEST(VTDockWidget, DoubleClickOnTheTitleFloatsAndDocks) {
  DockedPanel panel;
  QPushButton* floatButton = panel.dock->titleBar()->floatButton();
  ASSERT_FALSE(panel.dock->isFloating());
  // isHidden() reports the button's own hidden state, whereas isVisible() would also depend on its
  // parents being shown.
  EXPECT_FALSE(floatButton->isHidden());
  doubleClick(panel.dock->titleBar());
  EXPECT_TRUE(panel.dock->isFloating());
  EXPECT_TRUE(floatButton->isHidden()) << "no float button while floating";
  doubleClick(panel.dock->titleBar());
  EXPECT_FALSE(panel.dock->isFloating());
  EXPECT_FALSE(floatButton->isHidden());
}

TEST(VTDockWidget, IconLabelShowsOnlyAPicturePath) {
  VTDockWidget dock("Panel", nullptr);
  // Found by object name, which must match the title bar's spelling exactly.
  auto* icon = dock.titleBar()->findChild<QLabel*>("lable_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isHidden()) << "an empty icon path shows no icon label";
  dock.setIcon(":/info_mark.png");
  EXPECT_FALSE(icon->isHidden());
  EXPECT_EQ(icon->text(), "<img src=\":/info_mark.png\"/>");
  dock.setIcon(QString());
  EXPECT_TRUE(icon->isHidden());
}

TEST(VTDockWidget, TitleGoesToTheTitleBarAndTheWindow) {
  VTDockWidget dock("Panel", nullptr);
  auto* text = dock.titleBar()->findChild<QLabel*>("lable_text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Panel");
  dock.setTitle("Sensors");
  EXPECT_EQ(text->text(), "Sensors");
  EXPECT_EQ(dock.windowTitle(), "Sensors");
}

TEST(VTDockWidget, DisconnectAllCutsOthersConnectionsButNotTheButtons) {
  DockedPanel panel;
  int heard = 0;
  // Connected without a receiver object, so this stands for a listener outside the dock. Hiding
  // and showing emit once each, which gives the 2 asserted below as the baseline.
  QObject::connect(panel.dock, &QDockWidget::visibilityChanged, [&heard](bool) { ++heard; });
  panel.dock->hide();
  panel.dock->show();
  ASSERT_EQ(heard, 2);

  panel.dock->disconnectAll();
  panel.dock->hide();
  panel.dock->show();
  EXPECT_EQ(heard, 2) << "a listener of another object no longer hears the dock";
  panel.dock->titleBar()->closeButton()->click();
  EXPECT_TRUE(panel.dock->isHidden()) << "the close button is the title bar's connection";
  panel.dock->show();

  // The dock's own handlers come back with connectSignals.
  panel.dock->connectSignals();
  // Floating hides the button again, which shows the dock's handler is back, while `heard` stays
  // at 2 because connectSignals does not restore the outside listener.
  panel.dock->setFloating(true);
  EXPECT_TRUE(panel.dock->titleBar()->floatButton()->isHidden());
  EXPECT_EQ(heard, 2);
}

// Qt's style-sheet engine forgets a widget when it hears `destroyed`; a dock that cut that
// connection would leave it polishing a freed widget at the next style-sheet change.
TEST(VTDockWidget, StyleSheetsOutliveDisconnectedAndDestroyedDocks) {
  // Set before the docks exist, so that the style-sheet engine tracks them from the start.
  qApp->setStyleSheet("QDockWidget { color: rgb(1, 2, 3); }");
  {
    DockedPanel panel;
    panel.dock->disconnectAll();
    auto* second = new VTDockWidget("Second", &panel.window);
    panel.window.addDockWidget(Qt::LeftDockWidgetArea, second);
    QApplication::processEvents();
    // One dock is deleted while its window lives; the other goes with the window at the end of the
    // scope.
    delete second;
  }
  // Changing the sheet makes the engine polish the widgets it still knows. There is no
  // expectation: the test passes by getting through this. The empty sheet afterwards keeps the
  // styling out of later tests.
  qApp->setStyleSheet("QDockWidget { color: rgb(4, 5, 6); }");
  qApp->setStyleSheet(QString());
}

TEST(VTDockWidget, FloatButtonFloats) {
  DockedPanel panel;
  panel.dock->titleBar()->floatButton()->click();
  EXPECT_TRUE(panel.dock->isFloating());
}

TEST(QWidgetEx, IgnoresItsParent) {
  QWidget parent;
  // The parent given here does not become the owner, so the test holds the widget itself.
  auto widget = std::make_unique<QWidgetEx>(&parent);
  EXPECT_EQ(widget->parentWidget(), nullptr);
  widget->show();
  EXPECT_TRUE(widget->isWindow()) << "shown before being placed: a window of its own";
}

// A widget that counts the mouse presses that reach it.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  // The event is not ignored, so a counted press stops here and climbs no further.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(MouseForwarding, LabelPassesPressesOnAndContainerStopsThem) {
  PressCounter parent;
  auto* label = new QLabelEx(&parent);
  auto* container = new QWidgetEx(nullptr);
  // The constructor drops its parent, so it is set afterwards. Without it the press could not
  // reach `parent` anyway and the last expectation would prove nothing.
  container->setParent(&parent);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(label, &press);
  EXPECT_EQ(parent.presses, 1) << "a press on the label reaches the widget below";
  // A fresh event, because delivery changes the accepted flag of the one already sent.
  QMouseEvent again(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(container, &again);
  EXPECT_EQ(parent.presses, 1) << "the container keeps its presses";
}

TEST(KeySequenceEditor, SelectsItsRowWhileFocused) {
  QTreeWidget tree;
  auto* row = new QTreeWidgetItem(&tree, QStringList{"Record"});
  auto* editor = new qkeysequenceeditex(QKeySequence("Ctrl+R"));
  tree.setItemWidget(row, 0, editor);
  editor->setItem(row);
  auto* line = editor->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isReadOnly());

  // Focus events are sent directly, so the test does not depend on the tree being shown or its
  // window being active.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(editor, &in);
  EXPECT_TRUE(row->isSelected());
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(editor, &out);
  EXPECT_FALSE(row->isSelected());

  QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Sent to the inner line edit, since that is the widget a real click would hit, and not to the
  // editor itself.
  QApplication::sendEvent(line, &click);
  EXPECT_TRUE(row->isSelected()) << "a click into the editor selects its row";
}

TEST(KeySequenceEditor, WithoutARowDoesNothing) {
  qkeysequenceeditex editor(QKeySequence("Ctrl+R"));
  QFocusEvent in(QEvent::FocusIn);
  // Two cases without a usable row: here no item was set at all, and below the item's treeWidget()
  // is null. Neither may crash.
  QApplication::sendEvent(&editor, &in);
  QTreeWidgetItem loose(QStringList{"loose"});
  editor.setItem(&loose);  // belongs to no tree
  QApplication::sendEvent(&editor, &in);
  EXPECT_FALSE(loose.isSelected());
}

}  // namespace
