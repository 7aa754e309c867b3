/*
 * Paints a fixed-size tile from a background picture, an icon and a caption, and reports a press
 * through SigPressed. The setters store picture paths, text and the selected flag and then call
 * update(); paintEvent loads the pictures from those paths. A press leaves the selection as it is,
 * which changes through SetSelected.
 */
#include "tools/channel_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "tools/freq_pictures.h"

namespace {

const QColor kUnselectedText(117, 126, 137, 255);
constexpr double kUnselectedIconOpacity = 0.4;

}  // namespace

ChannelWidget::ChannelWidget(QWidget* parent)
    : QWidget(parent),
      backgroundImagePath_(freqManagerResource(QStringLiteral("3-2.png"))),
      iconImagePath_(freqManagerResource(QStringLiteral("5-2.png"))),
      text_(tr("CH2")) {
  setFixedSize(40, 60);
}

void ChannelWidget::SetChannel(int index) {
  // Index 1 gives 5-2.png and CH2, the state the constructor starts in. An index outside 0 to 4
  // leaves the tile as it was.
  if (index < 0 || index > 4) return;
  iconImagePath_ = freqManagerResource(QStringLiteral("5-%1.png").arg(index + 1));
  text_ = tr("CH%1").arg(index + 1);
  update();
}

void ChannelWidget::SetSelected(bool selected) {
  backgroundImagePath_ =
      freqManagerResource(selected ? QStringLiteral("3-1.png") : QStringLiteral("3-2.png"));
  selected_ = selected;
  update();
}

void ChannelWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit SigPressed();
}

void ChannelWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // 3-3.png appears only when the tile is both disabled and unselected.
  const QString background = isEnabled() || selected_
                                 ? backgroundImagePath_
                                 : freqManagerResource(QStringLiteral("3-3.png"));
  painter.drawPixmap(rect(), QPixmap(background));

  const QPixmap icon(iconImagePath_);
  QRect iconArea = rect();
  // At height 60 the icon is centred in the top 40 pixels, while the caption is centred in the
  // lower 30.
  iconArea.setHeight(height() - height() / 3);
  QRect iconRect(QPoint(0, 0), icon.size());
  iconRect.moveCenter(iconArea.center());
  painter.setOpacity(selected_ ? 1.0 : kUnselectedIconOpacity);
  painter.drawPixmap(iconRect.topLeft(), icon);
  painter.setOpacity(1.0);

  if (!selected_) painter.setPen(kUnselectedText);
  painter.drawText(QRect(0, height() / 2, width(), height() - height() / 2), Qt::AlignCenter,
                   text_);
}
