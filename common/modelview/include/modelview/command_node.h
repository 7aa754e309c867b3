// An invisible clickable area: a left press on it emits its tag.
#pragma once

#include <QObject>

#include "modelview/node_base.h"

class CommandSignal : public QObject {
  Q_OBJECT

 signals:
  void onCommand(QString cmdTag);
};

class CommandNode : public NodeBase {
 public:
  explicit CommandNode(const QRectF& rect);

  QString className() const override;
  bool inherits(const QString& name) const override;
  // "tag"; every property element of a command node sets its tag, whatever its name.
  QStringList propertyNames() const override;
  void setProperty(const QString& name, const QString& value) override;
  QString property(const QString& name) const override;

  const QString& tag() const { return tag_; }
  CommandSignal* commandSignal() { return &signal_; }

  // Paints nothing.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  CommandSignal signal_;
  QString tag_;
};
