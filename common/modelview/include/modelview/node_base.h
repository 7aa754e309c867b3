// The scene items a model template is made of. A node covers a rectangle of the template's
// background picture (x, y is its top-left corner, in picture pixels); the view places it at that
// rectangle times the view's scale. Each class names itself, so that a template can create it by
// name, and reads and writes its template properties as text. GUI thread only.
#pragma once

#include <QGraphicsItem>
#include <QRectF>
#include <QString>
#include <QStringList>

class NodeBase : public QGraphicsItem {
 public:
  // The rectangle of the template; the item's position starts at its top-left corner.
  explicit NodeBase(const QRectF& rect);

  // (0, 0, width, height): (x, y) is the marker's top-left corner.
  QRectF boundingRect() const override;
  // The rectangle the template gave, in picture pixels.
  const QRectF& templateRect() const { return rect_; }

  virtual QString className() const = 0;
  // True for the node's own class name and those of its bases, down to "NodeBase".
  virtual bool inherits(const QString& name) const;
  virtual QStringList propertyNames() const;
  // A property the class does not know is ignored.
  virtual void setProperty(const QString& name, const QString& value);
  // Empty for a property the class does not know.
  virtual QString property(const QString& name) const;

 private:
  QRectF rect_;
};
