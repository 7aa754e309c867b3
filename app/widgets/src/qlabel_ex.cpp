/*
 * Skips QLabel's own mouse handling: the QWidget handlers ignore the event, and Qt then offers it
 * to the parent.
 */
#include "widgets/qlabel_ex.h"

QLabelEx::QLabelEx(QWidget* parent) : QLabel(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void QLabelEx::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void QLabelEx::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }

void QLabelEx::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
