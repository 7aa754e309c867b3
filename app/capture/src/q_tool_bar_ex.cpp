/*
 * Gives the capture tool bar its own class, adding nothing here.
 */
#include "capture/q_tool_bar_ex.h"

QToolBarEx::QToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent) {}
