/*
 * Collects the window's docked, visible panels with their scaled sizes, then hands them to Qt in
 * one resize for each direction.
 */
#include "dock_fitting.h"

#include <QDockWidget>
#include <QLayout>
#include <QList>
#include <QMainWindow>

#include <algorithm>
#include <cmath>

namespace {

int scaled(int extent, int to, int from) {
  // A panel 300 wide in a window going from 1920 to 1280 becomes 200; the lower bound of 1 keeps a
  // tiny panel from rounding to nothing.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(extent) * to / from)));
}

}  // namespace

void fitDocksToSize(QMainWindow& window, QSize from, QSize to) {
  if (from.isEmpty() || to.isEmpty() || from == to) return;
  // The panels' sizes count only once the layout has fitted the restored state to the window.
  if (QLayout* layout = window.layout()) layout->activate();
  QList<QDockWidget*> docks;
  QList<int> widths;
  QList<int> heights;
  for (QDockWidget* dock :
       window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (dock->isFloating() || !dock->isVisibleTo(&window) ||
        window.dockWidgetArea(dock) == Qt::NoDockWidgetArea) {
      continue;
    }
    docks << dock;
    widths << scaled(dock->width(), to.width(), from.width());
    heights << scaled(dock->height(), to.height(), from.height());
  }
  if (docks.isEmpty()) return;
  // All targets were computed beforehand, since resizing one dock changes the sizes of its
  // neighbours.
  window.resizeDocks(docks, widths, Qt::Horizontal);
  window.resizeDocks(docks, heights, Qt::Vertical);
}
