/*
 * The empty handlers leave the event accepted, so Qt does not propagate it.
 */
#include "widgets/qwidget_ex.h"

QWidgetEx::QWidgetEx(QWidget*) : QWidget(nullptr) {}

void QWidgetEx::mousePressEvent(QMouseEvent*) {}

void QWidgetEx::mouseReleaseEvent(QMouseEvent*) {}

void QWidgetEx::mouseMoveEvent(QMouseEvent*) {}
