/*
 * Draws a bone marker as a disc whose colour follows from its ratio, and keeps its tooltip in step
 * with that ratio. A template fills the id and the four level colours through setProperty(); after
 * that setSensorId(), setRatio() and setLevel() store their values and go through refresh(). The
 * current colour is not stored: paint() asks currentColor() each time, so a change of ratio needs
 * only a repaint.
 */
#include "modelview/bone_node.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QToolTip>

namespace {

// The index of a name is its level and so the key into levelColors_; the order matters.
const char* const kColorProperties[] = {"level0Color", "level1Color", "level2Color", "level3Color"};

// The level a colour property names; -1 for another name.
int colorLevel(const QString& name) {
  for (int level = 0; level < 4; ++level) {
    if (name == QLatin1String(kColorProperties[level])) return level;
  }
  return -1;
}

}  // namespace

BoneNode::BoneNode(const QRectF& rect) : NodeBase(rect) {
  levelColors_[0] = QColor(70, 77, 85);
  levelColors_[1] = QColor(255, 0, 0);
  levelColors_[2] = QColor(230, 230, 0);
  levelColors_[3] = QColor(0, 255, 0);
  setAcceptHoverEvents(true);
  setEnabled(false);
}

QString BoneNode::className() const { return QStringLiteral("BoneNode"); }

bool BoneNode::inherits(const QString& name) const {
  return name == QLatin1String("BoneNode") || NodeBase::inherits(name);
}

QStringList BoneNode::propertyNames() const {
  QStringList names{QStringLiteral("id")};
  for (const char* name : kColorProperties) names << QLatin1String(name);
  return names;
}

void BoneNode::setProperty(const QString& name, const QString& value) {
  if (name == QLatin1String("id")) {
    // toShort() gives 0 for text that is no number or does not fit a short, so such an id reads as
    // 0.
    id_ = value.toShort();
    return;
  }
  const int level = colorLevel(name);
  if (level < 0) return;
  // Every template writes three numbers; a text with fewer keeps the colour as it was.
  const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() < 3) return;
  // Clamping keeps the colour valid, and a part that is no number counts as 0: "300 -5 x" becomes
  // 255 0 0.
  levelColors_[level] = QColor(qBound(0, parts[0].toInt(), 255), qBound(0, parts[1].toInt(), 255),
                               qBound(0, parts[2].toInt(), 255));
}

QString BoneNode::property(const QString& name) const {
  if (name == QLatin1String("id")) return QString::number(id_);
  const int level = colorLevel(name);
  if (level < 0) return QString();
  const QColor color = levelColors_.value(level);
  return QStringLiteral("%1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QColor BoneNode::currentColor() const {
  // The upper bounds are inclusive: 70.0 is still level 1, 70.5 is level 2.
  int level = 3;
  if (ratio_ <= 5.0) {
    level = 0;
  } else if (ratio_ <= 70.0) {
    level = 1;
  } else if (ratio_ <= 90.0) {
    level = 2;
  }
  return levelColors_.value(level);
}

void BoneNode::setSensorId(int sensorId) {
  sensorId_ = sensorId;
  refresh();
}

void BoneNode::setRatio(float ratio) {
  ratio_ = ratio;
  refresh();
}

void BoneNode::setLevel(int level) {
  // Each value lies inside its level's range in currentColor(): 10 is above 5 and up to 70, 80 is
  // above 70 and up to 90, 100 is above 90.
  switch (level) {
    case 1:
      ratio_ = 10.0;
      break;
    case 2:
      ratio_ = 80.0;
      break;
    case 3:
      ratio_ = 100.0;
      break;
    default:
      return;
  }
  refresh();
}

void BoneNode::setLabel(const QString& label) { label_ = label; }

void BoneNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QColor color = currentColor();
  painter->setPen(color);
  painter->setBrush(color);
  painter->drawEllipse(boundingRect());
}

void BoneNode::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  hovered_ = true;
  NodeBase::hoverEnterEvent(event);
}

void BoneNode::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  hovered_ = false;
  NodeBase::hoverLeaveEvent(event);
}

void BoneNode::refresh() {
  if (isEnabled()) {
    // Six significant digits hide the widening from float: 70.1f is stored as about 70.0999985 and
    // shown as 70.1.
    const QString tip = label_ + QLatin1Char('\n') +
                        QCoreApplication::translate("BoneNode", "Ratio:") +
                        QStringLiteral(" %1").arg(ratio_, 0, 'g', 6);
    setToolTip(tip);
    if (hovered_) QToolTip::showText(QCursor::pos(), tip);
  } else {
    setToolTip(QString());
  }
  update();
}
