/*
 * Lets a marker be picked up: a press is kept, the next move renders the drag picture and runs the
 * drag, and the node's id travels as the text that ModelView::dropSource() turns back into a node.
 */
#include "modelview/draggable_bone_node.h"

#include <QDrag>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

DraggableBoneNode::DraggableBoneNode(const QRectF& rect) : BoneNode(rect) { setAcceptDrops(true); }

QString DraggableBoneNode::className() const { return QStringLiteral("DraggableBoneNode"); }

bool DraggableBoneNode::inherits(const QString& name) const {
  return name == QLatin1String("DraggableBoneNode") || BoneNode::inherits(name);
}

void DraggableBoneNode::dragEnterEvent(QGraphicsSceneDragDropEvent* event) { event->accept(); }

void DraggableBoneNode::dragLeaveEvent(QGraphicsSceneDragDropEvent*) {}

void DraggableBoneNode::mousePressEvent(QGraphicsSceneMouseEvent*) {}

void DraggableBoneNode::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  const QRectF bounds = boundingRect();
  QPixmap picture(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is read and replaced below.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawDragImage(&painter, bounds);
  }
  // The picture is a little larger than the marker on screen: at scale 1 a 50 by 50 node gives 60
  // by 60 pixels, and a press at (10, 10) puts the hot spot at (14, 14).
  const double factor = scale() + 0.2;
  picture = picture.scaled(static_cast<int>(bounds.width() * factor),
                           static_cast<int>(bounds.height() * factor), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);

  auto* mime = new QMimeData;
  mime->setText(QString::number(id()));
  const QPoint press = event->buttonDownPos(Qt::LeftButton).toPoint();
  // Qt deletes the drag once it has run.
  auto* drag = new QDrag(event->widget());
  drag->setMimeData(mime);
  drag->setPixmap(picture);
  drag->setHotSpot(QPoint(static_cast<int>((press.x() + 2) * factor),
                          static_cast<int>((press.y() + 2) * factor)));
  drag->exec(Qt::MoveAction);
}
