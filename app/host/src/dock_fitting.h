// Scales the docked panels of a main window from the window size their sizes were arranged for to
// another, so that a layout arranged on a large screen keeps its proportions in a smaller window
// instead of leaving the central view what the docks leave over.
#pragma once
#include <QSize>

class QMainWindow;

// Every visible, docked panel of the window gets its width times to.width / from.width and its
// height times to.height / from.height. Nothing changes when either size is empty or they are
// equal. Call it on the GUI thread, once the window's layout has placed the panels.
void fitDocksToSize(QMainWindow& window, QSize from, QSize to);
