// The saved main-window states of the four built-in layouts: the modules' dock panels, named by
// their object names, arranged in a window of 1920 x 1080 and saved as QMainWindow::saveState
// (version 0) does. Panels that no module has created yet are ignored when a state is restored.
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMap>
#include <QWidget>

#include "host/vt_layout_manager.h"
#include "resource_maker.h"

namespace resource_maker {
namespace {

const QStringList kBottomTabGroup = {
    "RoleAlignmentPanel",    "ParametersPanel", "SmoothFactorPanel", "KalmanContactPanel",
    "KalmanParametersPanel", "DataVlPanel",     "ContactEditing"};

class LayoutWindow {
 public:
  LayoutWindow() {
    window_.setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    window_.setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    window_.setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    window_.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    window_.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    window_.setCentralWidget(new QWidget);
    window_.resize(kBuiltInLayoutWindowSize);
  }

  QDockWidget* dock(const QString& name) {
    QDockWidget*& panel = docks_[name];
    if (!panel) {
      panel = new QDockWidget(name, &window_);
      panel->setObjectName(name);
      panel->setWidget(new QWidget);
    }
    return panel;
  }

  void tabifyAll(const QStringList& names) {
    for (int i = 1; i < names.size(); ++i) window_.tabifyDockWidget(dock(names[0]), dock(names[i]));
  }

  QMainWindow& window() { return window_; }

  QByteArray save() {
    window_.show();
    QApplication::processEvents();
    return window_.saveState(0);
  }

 private:
  QMainWindow window_;
  QMap<QString, QDockWidget*> docks_;
};

// Layouts 0 to 2: sensors and actors on the right; in the bottom area the play controller above a
// row of the work directory and the tab group of the parameter panels.
QByteArray fullWidthBottomLayout(int rightWidth, int bottomHeight, int workWidth,
                                 const QStringList& closed) {
  LayoutWindow layout;
  QMainWindow& w = layout.window();
  w.addDockWidget(Qt::RightDockWidgetArea, layout.dock("SensorsManagerPanel"));
  w.splitDockWidget(layout.dock("SensorsManagerPanel"), layout.dock("RoleMangaerPanel"),
                    Qt::Vertical);
  w.addDockWidget(Qt::BottomDockWidgetArea, layout.dock("PlayController"));
  w.splitDockWidget(layout.dock("PlayController"), layout.dock("WorkDirectoryPanel"), Qt::Vertical);
  w.splitDockWidget(layout.dock("WorkDirectoryPanel"), layout.dock(kBottomTabGroup[0]),
                    Qt::Horizontal);
  layout.tabifyAll(kBottomTabGroup);
  layout.dock("SmoothFactorPanel")->raise();
  for (const QString& name : closed) layout.dock(name)->hide();
  w.show();
  QApplication::processEvents();
  w.resizeDocks({layout.dock("SensorsManagerPanel")}, {rightWidth}, Qt::Horizontal);
  w.resizeDocks({layout.dock("PlayController"), layout.dock("WorkDirectoryPanel")},
                {150, bottomHeight - 150}, Qt::Vertical);
  w.resizeDocks({layout.dock("WorkDirectoryPanel")}, {workWidth}, Qt::Horizontal);
  return layout.save();
}

// Layout 3: sensors and the work directory on the right; contact editing above the play controller
// at the bottom; the parameter panels closed, tabbed together below them.
QByteArray replayLayout() {
  LayoutWindow layout;
  QMainWindow& w = layout.window();
  w.addDockWidget(Qt::RightDockWidgetArea, layout.dock("SensorsManagerPanel"));
  w.splitDockWidget(layout.dock("SensorsManagerPanel"), layout.dock("WorkDirectoryPanel"),
                    Qt::Vertical);
  w.addDockWidget(Qt::BottomDockWidgetArea, layout.dock("ContactEditing"));
  w.splitDockWidget(layout.dock("ContactEditing"), layout.dock("PlayController"), Qt::Vertical);
  const QStringList closed = {"RoleAlignmentPanel", "ParametersPanel",    "RoleMangaerPanel",
                              "SmoothFactorPanel",  "KalmanContactPanel", "KalmanParametersPanel",
                              "DataVlPanel"};
  w.splitDockWidget(layout.dock("PlayController"), layout.dock(closed[0]), Qt::Vertical);
  layout.tabifyAll(closed);
  for (const QString& name : closed) layout.dock(name)->hide();
  w.show();
  QApplication::processEvents();
  w.resizeDocks({layout.dock("SensorsManagerPanel")}, {333}, Qt::Horizontal);
  w.resizeDocks({layout.dock("ContactEditing"), layout.dock("PlayController")}, {126, 150},
                Qt::Vertical);
  return layout.save();
}

}  // namespace

bool writeLayoutStates(const QString& resourcesDir) {
  const QStringList editingClosed = {"KalmanContactPanel", "KalmanParametersPanel", "DataVlPanel"};
  return writeResourceFile(resourcesDir, "application/layout/full_layout",
                           fullWidthBottomLayout(341, 414, 298, {})) &&
         writeResourceFile(resourcesDir, "application/layout/editing_layout",
                           fullWidthBottomLayout(321, 412, 292, editingClosed)) &&
         writeResourceFile(resourcesDir, "application/layout/capture_layout",
                           fullWidthBottomLayout(285, 414, 302, {})) &&
         writeResourceFile(resourcesDir, "application/layout/play_layout", replayLayout());
}

}  // namespace resource_maker
