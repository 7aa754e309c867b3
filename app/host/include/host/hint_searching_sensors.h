// The "searching" hint the GUI manager shows over a window while devices are searched for,
// reconnected or zeroed: a round translucent picture with a caption and a wheel that turns 20
// degrees every 100 ms about its centre. Its window takes the picture's shape. GUI thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class HintSearchingSensors : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 100;
  static constexpr double kDegreesPerTick = 20.0;

  // Style 1 while devices are searched for or reconnected, 2 (without a caption) while actors are
  // zeroed; centred over the parent, which it is window-modal to.
  HintSearchingSensors(QWidget* parent, const QString& text, int style);

  // The background of a style: 1 (and any other) the searching picture, 2 the steady one, in its
  // Chinese form for the language code "zh_cn".
  static QString backgroundFor(int style, const QString& languageCode);

  QString caption() const { return caption_; }
  QString backgroundPath() const { return backgroundPath_; }
  double angle() const { return angle_; }
  int tickTimerId() const { return timer_; }
  // How many shows the hint answers; it goes with the last hide.
  int requestCount() const { return requests_; }
  void addRequest() { ++requests_; }
  // One hide; true when that was the last.
  bool removeRequest() { return --requests_ <= 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QString caption_;
  int requests_ = 1;
  QString backgroundPath_;
  QPixmap background_;
  QPixmap wheel_;
  double angle_ = 0;
  int timer_ = 0;
};
