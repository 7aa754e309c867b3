/*
 * Draws a curve together with a text label showing its latest value. Samples are expected newest
 * first, so sample 0 supplies both the label's number and its position, and an empty curve is
 * labelled 0 at the origin.
 */
#include "review/vt_data_vl_plot_item.h"

#include <QFontMetrics>
#include <QPainter>

#include <qwt_scale_map.h>

VTDataVlPlotItem::VTDataVlPlotItem(const QString& key) : QwtPlotCurve(key), key_(key) {}

VTDataVlPlotItem::~VTDataVlPlotItem() = default;

QString VTDataVlPlotItem::valueLabel() const {
  const QPointF newest = dataSize() > 0 ? sample(0) : QPointF(0, 0);
  const QChar letter = key_.isEmpty() ? QChar() : key_.back();
  // For a key ending in 'X' and a newest value of 12.34567 the label reads "( X:12.3457 )".
  return QStringLiteral("( %1:%2 )").arg(letter).arg(QString::number(newest.y(), 'g', 6));
}

void VTDataVlPlotItem::drawSeries(QPainter* painter, const QwtScaleMap& xMap,
                                  const QwtScaleMap& yMap, const QRectF& canvasRect, int from,
                                  int to) const {
  const QPointF newest = dataSize() > 0 ? sample(0) : QPointF(0, 0);
  painter->save();
  painter->setPen(Qt::white);
  // drawText places the text baseline at the point, so half a line height moves the text down to
  // sit roughly level with the sample.
  const int lower = QFontMetrics(painter->font()).height() / 2;
  painter->drawText(QPointF(xMap.transform(newest.x()), yMap.transform(newest.y()) + lower),
                    valueLabel());
  // Restored before the base class draws, so the white label pen does not carry over.
  painter->restore();
  QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
}
