// A text in a rectangle, with its font and a tag its view files it under.
#pragma once

#include <QFont>

#include "modelview/node_base.h"

class TextNode : public NodeBase {
 public:
  explicit TextNode(const QRectF& rect);

  QString className() const override;
  bool inherits(const QString& name) const override;
  // "text", "font" (as QFont::toString writes it), "tag".
  QStringList propertyNames() const override;
  void setProperty(const QString& name, const QString& value) override;
  QString property(const QString& name) const override;

  const QString& text() const { return text_; }
  const QString& tag() const { return tag_; }
  const QFont& font() const { return font_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QFont font_;
  QString text_;
  QString tag_;
};
