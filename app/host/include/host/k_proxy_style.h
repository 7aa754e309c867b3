// The application's style: the platform style without focus rectangles, which no widget of the
// program shows.
#pragma once

#include <QProxyStyle>

class KProxyStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
