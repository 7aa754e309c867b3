/*
 * Supplies the defaults of the scene items: local bounds that start at (0, 0), no properties, and
 * the end of the inherits() chain that derived classes call upwards.
 */
#include "modelview/node_base.h"

NodeBase::NodeBase(const QRectF& rect) : rect_(rect) { setPos(rect.topLeft()); }

QRectF NodeBase::boundingRect() const { return QRectF(0, 0, rect_.width(), rect_.height()); }

bool NodeBase::inherits(const QString& name) const { return name == QLatin1String("NodeBase"); }

QStringList NodeBase::propertyNames() const { return QStringList(); }

void NodeBase::setProperty(const QString&, const QString&) {}

QString NodeBase::property(const QString&) const { return QString(); }
