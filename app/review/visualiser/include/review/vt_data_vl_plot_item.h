// One curve of the data visualiser, titled with its curve key. Before the curve it draws its
// newest value as "( X:12.3457 )" at the newest point, in white. GUI thread only.
#pragma once

#include <QString>

#include <qwt_plot_curve.h>

class VTDataVlPlotItem : public QwtPlotCurve {
 public:
  explicit VTDataVlPlotItem(const QString& key);
  ~VTDataVlPlotItem() override;

  // The label drawn at the newest sample, "( %1:%2 )".
  QString valueLabel() const;

 protected:
  void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                  const QRectF& canvasRect, int from, int to) const override;

 private:
  QString key_;
};
