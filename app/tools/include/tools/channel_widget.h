// One channel tile of the switch page (40 by 60): a background picture, the channel's icon and its
// name. A selected tile shows its icon fully and its name in the default pen; a disabled tile
// that is not selected shows the disabled background. A press anywhere on an enabled tile emits
// SigPressed.
//
// Threads: the GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class ChannelWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelWidget(QWidget* parent = nullptr);

  // Index 0 to 4: the icon "5-1.png" to "5-5.png" and the text "CH1" to "CH5"; any other index
  // changes nothing.
  void SetChannel(int index);
  // The background "3-1.png" when selected, else "3-2.png".
  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }

  const QString& BackgroundImagePath() const { return backgroundImagePath_; }
  const QString& IconImagePath() const { return iconImagePath_; }
  const QString& Text() const { return text_; }

 signals:
  void SigPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString backgroundImagePath_;
  QString iconImagePath_;
  QString text_;
  bool selected_ = false;
};
