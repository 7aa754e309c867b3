/*
 * A node that draws a text inside its bounding rectangle and offers its text, font and tag as
 * strings by property name.
 */
#include "modelview/text_node.h"

#include <QPainter>
#include <QTextOption>

TextNode::TextNode(const QRectF& rect) : NodeBase(rect) {}

QString TextNode::className() const { return QStringLiteral("TextNode"); }

bool TextNode::inherits(const QString& name) const {
  return name == QLatin1String("TextNode") || NodeBase::inherits(name);
}

QStringList TextNode::propertyNames() const {
  return {QStringLiteral("text"), QStringLiteral("font"), QStringLiteral("tag")};
}

// An unknown name changes nothing here and reads back from property() as an empty string.
void TextNode::setProperty(const QString& name, const QString& value) {
  if (name == QLatin1String("text")) {
    text_ = value;
  } else if (name == QLatin1String("font")) {
    // Expects the form that QFont::toString() writes, which is what property() returns for the
    // font.
    font_.fromString(value);
  } else if (name == QLatin1String("tag")) {
    tag_ = value;
  }
}

QString TextNode::property(const QString& name) const {
  if (name == QLatin1String("text")) return text_;
  if (name == QLatin1String("font")) return font_.toString();
  if (name == QLatin1String("tag")) return tag_;
  return QString();
}

void TextNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setFont(font_);
  // The default option starts at the top left and wraps between words.
  painter->drawText(boundingRect(), text_, QTextOption());
}
