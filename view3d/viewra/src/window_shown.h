// Frames drawn one by one outside the window's timer (the tests, the picture tool, the benchmark)
// need the GL widget laid out at its size and shown by the X server first.
#pragma once

#include <QSize>

class QWidget;

namespace Viewra {

// Runs Qt's events until the widget has the size and its window is exposed, or the time-out has
// passed; true when it got there.
bool waitUntilShown(const QWidget& glWidget, const QSize& size, int timeoutMs);

}  // namespace Viewra
