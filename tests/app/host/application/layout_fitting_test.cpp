// A built-in layout, arranged in a large window, keeps its proportions in a smaller one: the docks
// shrink with the window instead of leaving the central view what they do not take.
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/main_window.h"
#include "host/vt_layout_manager.h"
#include "host_frame.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/module_table.h"
#include "widgets/vt_dock_widget.h"

namespace {

using hosttest::HostFrame;

// A frame whose modules make no docks: the tests place docks of their own, as the layouts name
// them.
class BareFrame : public HostFrame {
 public:
  BareFrame() : HostFrame(true, tlsdk::ModuleTable{}) {}
};

constexpr int kFullFunctionLayout = 0;
// Layout 0 as it was arranged: the play controller 150 px high above a row 264 px high of the work
// directory beside the parameter panels, the sensors' column 341 px wide, in 1920 x 1080.
constexpr double kPlayHeight = 150;
constexpr double kBottomHeight = 414;
constexpr double kRightWidth = 341;

struct Panels {
  std::vector<std::unique_ptr<tlsdk::DockPanel>> owned;
  QDockWidget* dock(const QString& name) const {
    for (const auto& panel : owned) {
      if (panel->dockWidget()->objectName() == name) return panel->dockWidget();
    }
    return nullptr;
  }
};

Panels addPanels(QMainWindow* window, const QStringList& names) {
  Panels panels;
  for (const QString& name : names) {
    panels.owned.push_back(std::make_unique<tlsdk::DockPanel>(name));
    panels.owned.back()->setWidget(new QWidget);
    // A short title, so that no dock is held wider than its arranged share by its own text.
    panels.owned.back()->dockWidget()->setWindowTitle("x");
    window->addDockWidget(Qt::LeftDockWidgetArea, panels.owned.back()->dockWidget());
  }
  return panels;
}

LayoutContent builtInContent(MainWindow* window, Qt::WindowState state) {
  LayoutContent content;
  window->layoutManager()->loadDefault(kFullFunctionLayout, content);
  content.windowState = state;
  return content;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(LayoutFitting, TheBuiltInStatesAreKnownAsArrangedInTheirWindow) {
  BareFrame frame;
  LayoutContent content;
  frame.window()->layoutManager()->loadDefault(kFullFunctionLayout, content);
  EXPECT_EQ(content.arrangedSize, kBuiltInLayoutWindowSize);
  frame.window()->layoutManager()->loadUser(3, content);
  EXPECT_EQ(content.arrangedSize, kBuiltInLayoutWindowSize);
  // A state the window captured fits the window it was captured in.
  frame.window()->captureLayoutState(content);
  EXPECT_FALSE(content.arrangedSize.isValid());
  frame.window()->layoutManager()->saveUser(kFullFunctionLayout, content);
  frame.window()->layoutManager()->loadUser(kFullFunctionLayout, content);
  EXPECT_FALSE(content.arrangedSize.isValid());
}

// Each dock's extent is its arranged one scaled by the window's size; the central view keeps the
// share it had in the arranged window. Without the work-directory panel the play controller fills
// the bottom area alone. The window is the offscreen screen's size: a window is never left larger
// than its screen.
TEST(LayoutFitting, DocksKeepTheirShareOfTheWindow) {
  const struct {
    QSize window;
    bool withWorkDirectory;
  } cases[] = {{{800, 600}, true}, {{800, 600}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.window.width() << "x" << c.window.height()
                 << (c.withWorkDirectory ? " with" : " without") << " the work directory");
    BareFrame frame;
    MainWindow* window = frame.window();
    // Without the row of the work directory and the parameter panels, as long as no module makes
    // them, the play controller fills the bottom area alone.
    QStringList names = {"SensorsManagerPanel", "RoleMangaerPanel", "PlayController"};
    if (c.withWorkDirectory)
      names << "WorkDirectoryPanel"
            << "ParametersPanel";
    const Panels panels = addPanels(window, names);
    window->setWindowState(Qt::WindowNoState);
    window->resize(c.window);
    settle();
    ASSERT_EQ(window->size(), c.window);

    window->applyLayoutState(builtInContent(window, Qt::WindowNoState));
    settle();
    ASSERT_EQ(window->size(), c.window);
    const double sy = c.window.height() / double(kBuiltInLayoutWindowSize.height());
    const double sx = c.window.width() / double(kBuiltInLayoutWindowSize.width());
    QDockWidget* play = panels.dock("PlayController");
    ASSERT_EQ(window->dockWidgetArea(play), Qt::BottomDockWidgetArea);
    const double playHeight = c.withWorkDirectory ? kPlayHeight : kBottomHeight;
    EXPECT_NEAR(play->height(), playHeight * sy, 6);  // the separators scale too
    if (c.withWorkDirectory) {
      EXPECT_NEAR(panels.dock("WorkDirectoryPanel")->height(), (kBottomHeight - kPlayHeight) * sy,
                  8);
    }
    EXPECT_NEAR(panels.dock("SensorsManagerPanel")->width(), kRightWidth * sx, 3);
    // The central view keeps more than half of the height between the bars.
    QWidget* central = window->centralWidget();
    ASSERT_NE(central, nullptr);
    EXPECT_GT(central->height(), play->geometry().bottom() - central->geometry().bottom());
    EXPECT_GT(central->height(), int(0.45 * c.window.height()));
  }
}

// Maximised later by the window system, the layout scales once more, to the maximised window.
TEST(LayoutFitting, AMaximisationThatArrivesLaterScalesTheDocksAgain) {
  BareFrame frame;
  MainWindow* window = frame.window();
  const Panels panels =
      addPanels(window, {"SensorsManagerPanel", "RoleMangaerPanel", "PlayController",
                         "ParametersPanel", "WorkDirectoryPanel"});
  window->setWindowState(Qt::WindowNoState);
  window->resize(533, 400);  // two thirds of the offscreen screen, as the window starts
  settle();
  window->applyLayoutState(builtInContent(window, Qt::WindowMaximized));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->isMaximized() && window->size() != QSize(533, 400); }, 60000));
  settle();
  const double sy = window->height() / double(kBuiltInLayoutWindowSize.height());
  EXPECT_NEAR(panels.dock("PlayController")->height(), kPlayHeight * sy, 3);
}

// A state the window captured itself comes back as it was, whatever the window's size since.
TEST(LayoutFitting, ACapturedStateIsNotScaled) {
  BareFrame frame;
  MainWindow* window = frame.window();
  const Panels panels = addPanels(window, {"PlayController"});
  window->addDockWidget(Qt::BottomDockWidgetArea, panels.dock("PlayController"));
  window->setWindowState(Qt::WindowNoState);
  window->resize(900, 700);
  settle();
  window->resizeDocks({panels.dock("PlayController")}, {200}, Qt::Vertical);
  settle();
  LayoutContent captured;
  window->captureLayoutState(captured);
  captured.geometry = QRect();
  captured.windowState = Qt::WindowNoState;
  window->resize(900, 600);
  settle();
  window->applyLayoutState(captured);
  settle();
  EXPECT_NEAR(panels.dock("PlayController")->height(), 200, 2);
}

// Docks that the modules put side by side before any layout can widen the window past its screen;
// once the layout stacks them, the window fits its screen again.
TEST(LayoutFitting, AWindowWidenedByItsDocksFitsItsScreenOnceTheLayoutArrangesThem) {
  BareFrame frame;
  MainWindow* window = frame.window();
  const Panels panels =
      addPanels(window, {"PlayController", "WorkDirectoryPanel", "ParametersPanel"});
  for (const auto& panel : panels.owned) {
    panel->dockWidget()->widget()->setMinimumWidth(300);
    window->addDockWidget(Qt::BottomDockWidgetArea, panel->dockWidget(), Qt::Horizontal);
  }
  window->setWindowState(Qt::WindowNoState);
  settle();
  const QSize screen = window->screen()->availableGeometry().size();
  ASSERT_GT(window->width(), screen.width()) << "three docks of 300 side by side";

  window->applyLayoutState(builtInContent(window, Qt::WindowNoState));
  settle();
  EXPECT_LE(window->width(), screen.width());
  EXPECT_LE(window->height(), screen.height());
  EXPECT_EQ(window->dockWidgetArea(panels.dock("PlayController")), Qt::BottomDockWidgetArea);
}

}  // namespace
