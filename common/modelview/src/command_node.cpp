/*
 * Turns a left press on an area into a signal that carries the node's tag. The signal lives in a
 * QObject member because a QGraphicsItem is no QObject and cannot emit one itself.
 */
#include "modelview/command_node.h"

#include <QGraphicsSceneMouseEvent>

CommandNode::CommandNode(const QRectF& rect) : NodeBase(rect) {
  setFlag(QGraphicsItem::ItemHasNoContents);
}

QString CommandNode::className() const { return QStringLiteral("CommandNode"); }

bool CommandNode::inherits(const QString& name) const {
  return name == QLatin1String("CommandNode") || NodeBase::inherits(name);
}

QStringList CommandNode::propertyNames() const { return {QStringLiteral("tag")}; }

void CommandNode::setProperty(const QString&, const QString& value) { tag_ = value; }

QString CommandNode::property(const QString& name) const {
  return name == QLatin1String("tag") ? tag_ : QString();
}

void CommandNode::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void CommandNode::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // The base call follows the emission, so a directly connected slot has to leave this node alive.
  if (event->button() == Qt::LeftButton) emit signal_.onCommand(tag_);
  NodeBase::mousePressEvent(event);
}
