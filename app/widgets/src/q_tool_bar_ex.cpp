/*
 * Builds the spacer as a child widget whose size policy follows the orientation at the time of the
 * call; a null tool bar is ignored.
 */
#include "widgets/q_tool_bar_ex.h"

#include <QWidget>

QToolBarEx::QToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void addToolBarSpacer(QToolBar* toolBar) {
  if (toolBar == nullptr) return;
  auto* spacer = new QWidget(toolBar);
  if (toolBar->orientation() == Qt::Horizontal) {
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  toolBar->addWidget(spacer);
}
