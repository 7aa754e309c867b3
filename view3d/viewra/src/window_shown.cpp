/*
 * Runs Qt's events in slices of up to 20 ms until size and exposure both hold, then tests once
 * more so that success in the last slice counts.
 */
#include "window_shown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

namespace Viewra {

bool waitUntilShown(const QWidget& glWidget, const QSize& size, int timeoutMs) {
  const auto shown = [&] {
    return glWidget.size() == size && glWidget.windowHandle() != nullptr &&
           glWidget.windowHandle()->isExposed();
  };
  QElapsedTimer waited;
  waited.start();
  while (!shown() && waited.elapsed() < timeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return shown();
}

}  // namespace Viewra
