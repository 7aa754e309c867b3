#include "host/vt_status_bar.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {

QColor levelColour(int level, const QPalette& palette) {
  switch (level) {
    case 1:
      return QColor(255, 255, 0);
    case 2:
      return QColor(255, 0, 0);
    default:
      return palette.color(QPalette::WindowText);
  }
}

}  // namespace

VTStatusBar::VTStatusBar(QWidget* parent) : QStatusBar(parent) {
  progressBar_ = new QProgressBar(this);
  progressBar_->setAlignment(Qt::AlignCenter);
  progressBar_->setStyleSheet(
      "QProgressBar{border-radius:2px;background:rgb(43, 47, 51);    }"
      "QProgressBar::chunk{background-color: rgb(88, 96, 106);}");
  progressBar_->setMaximumHeight(16);
  progressBar_->setMaximumWidth(256);
  progressBar_->setValue(100);
  addPermanentWidget(progressBar_);
  progressBar_->hide();
  auto* margin = new QLabel(this);
  margin->setFixedWidth(10);
  addPermanentWidget(margin);
  setSizeGripEnabled(false);
  currentText_ = tr("Ready");
}

void VTStatusBar::message(const QString& msg, bool, bool) { showMessage(msg, 0); }

void VTStatusBar::warning(const QString& msg, bool, bool) { showMessage(tr("Warning: ") + msg, 1); }

void VTStatusBar::error(const QString& msg, bool, bool) { showMessage(tr("Error: ") + msg, 2); }

void VTStatusBar::beginProgress() {
  progressBar_->setValue(0);
  progressBar_->show();
}

void VTStatusBar::setProgressValue(int value) { progressBar_->setValue(value); }

void VTStatusBar::endProgress() { progressBar_->hide(); }

void VTStatusBar::showMessage(const QString& text, int level) {
  currentText_ = text;
  currentLevel_ = level;
  update();
}

// The bar draws its text itself, in the level's colour, 4 pixels in from the left.
void VTStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QColor(34, 37, 40));
  painter.drawLine(rect().topLeft(), rect().topRight());
  painter.setPen(levelColour(currentLevel_, palette()));
  painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText_);
}
