// A circular marker for one bone (or one sensor): coloured by its ratio, a value that falls into
// one of four levels (nothing received, red, yellow, green), with a tooltip of its label and the
// ratio. A new node listens to hovering and is disabled; its owner enables it when it carries live
// information. GUI thread only.
#pragma once

#include <QColor>
#include <QMap>

#include "modelview/node_base.h"

class BoneNode : public NodeBase {
 public:
  explicit BoneNode(const QRectF& rect);

  QString className() const override;
  bool inherits(const QString& name) const override;
  // "id", "level0Color" .. "level3Color"; a colour reads and writes as "red green blue".
  QStringList propertyNames() const override;
  void setProperty(const QString& name, const QString& value) override;
  QString property(const QString& name) const override;

  // The colour of the level the ratio falls into: <= 5 level 0, <= 70 level 1, <= 90 level 2,
  // above level 3.
  virtual QColor currentColor() const;

  // The template's id (for the body templates the standard bone index plus one).
  short id() const { return id_; }
  int sensorId() const { return sensorId_; }
  double ratio() const { return ratio_; }
  const QString& label() const { return label_; }
  QColor levelColor(int level) const { return levelColors_.value(level); }

  // Each stores the value, rebuilds the tooltip and repaints.
  void setSensorId(int sensorId);
  void setRatio(float ratio);
  // Level 1, 2 and 3 set the ratio to 10, 80 and 100; any other level changes nothing.
  void setLevel(int level);
  // The tooltip's first line, used from the next change of value on.
  void setLabel(const QString& label);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

 private:
  // Enabled: label, a line feed and "Ratio: <ratio>"; shown again at once while hovered, so that
  // it follows live values. Disabled: no tooltip.
  void refresh();

  int sensorId_ = 0;
  double ratio_ = 0.0;
  short id_ = 0;
  QString label_;
  bool hovered_ = false;
  QMap<int, QColor> levelColors_;
};
