/*
 * Draws primitives as the underlying style does, except the focus rectangle, which is left out.
 */
#include "host/k_proxy_style.h"

void KProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameFocusRect) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}
