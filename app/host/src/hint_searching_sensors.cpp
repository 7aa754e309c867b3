/*
 * Shows a picture-shaped window over its parent with a caption and a turning wheel while sensors
 * are searched for. The constructor picks the pictures and starts a timer; timerEvent advances
 * angle_ and asks for a repaint, and paintEvent draws background, caption and wheel from the
 * current state.
 */
#include "host/hint_searching_sensors.h"

#include <QBitmap>
#include <QPainter>
#include <QTimerEvent>

#include "host/language_manager.h"
#include "host/tellur_application.h"

namespace {

QString currentLanguageCode() {
  TellurApplication* app = TellurApplication::instance();
  LanguageManager* languages = app ? app->languageManager() : nullptr;
  return languages ? languages->currentLanguageCode() : QString();
}

}  // namespace

QString HintSearchingSensors::backgroundFor(int style, const QString& languageCode) {
  // The language matters for style 2 alone; there, any code but "zh_cn" gets the general picture.
  if (style != 2) return ":/pic/resources/pic/Searching.png";
  return languageCode == "zh_cn" ? ":/pic/resources/pic/Searching_steady_zh_cn.png"
                                 : ":/pic/resources/pic/Searching_steady.png";
}

// background_ is loaded from backgroundPath_, so the class has to declare backgroundPath_ first.
HintSearchingSensors::HintSearchingSensors(QWidget* parent, const QString& text, int style)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      caption_(text),
      backgroundPath_(backgroundFor(style, currentLanguageCode())),
      background_(backgroundPath_),
      wheel_(":/pic/resources/pic/Searching2.png") {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  resize(background_.size());
  // Takes the window's outline from the picture's transparency.
  setMask(background_.mask());
  if (parent) {
    // A tool window is placed in screen coordinates, hence the mapping of the parent's centre.
    move(parent->mapToGlobal(parent->rect().center()) - rect().center());
  }
  timer_ = startTimer(kTickMs);
}

void HintSearchingSensors::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(0, 0, background_);
  QFont font = painter.font();
  font.setPointSize(10);
  painter.setFont(font);
  painter.setPen(QColor(196, 218, 237));
  painter.drawText(QRect(QPoint(51, 51), QPoint(198, 198)), Qt::AlignCenter, caption_);
  // Moves the origin to the wheel's centre, so that the rotation turns it in place; drawing at
  // -125 puts its corner back.
  painter.translate(125, 125);
  painter.rotate(angle_);
  painter.drawPixmap(-125, -125, wheel_);
}

void HintSearchingSensors::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_) {
    QWidget::timerEvent(event);
    return;
  }
  angle_ += kDegreesPerTick;
  update();
}
