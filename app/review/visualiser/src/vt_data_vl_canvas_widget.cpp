/*
 * Records are made and deleted by the GUI, filled by the solver's thread through appendValue or
 * appendEach, and copied into Qwt curves by the timer's addToValue. A new, removed or extended
 * record sets dirty_, and the tick clears it before drawing. Drawing happens after registryLock_
 * is released, so the pushing thread waits only for the copy, not for the painting. Values are
 * accepted only between startRefresh and stopRefresh.
 */
#include "review/vt_data_vl_canvas_widget.h"

#include <QPen>
#include <QTimer>
#include <QVector>

#include <algorithm>

#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_draw.h>

#include "review/vt_data_vl_plot_item.h"
#include "tlbase/joint_tables.h"

namespace {

// The bottom scale: ticks and backbone, no numbers.
class VTDataVlScaleDraw : public QwtScaleDraw {
 public:
  VTDataVlScaleDraw() { enableComponent(QwtAbstractScaleDraw::Labels, false); }
};

constexpr double kFlat = 0.000001;

}  // namespace

VTDataVlCanvasWidget::VTDataVlCanvasWidget(QWidget* parent)
    : QwtPlot(parent), timer_(new QTimer(this)), panner_(nullptr) {
  // With auto replot off, attaching a curve or setting a scale draws nothing by itself, so many
  // changes between two ticks cost one redraw.
  setAutoReplot(false);
  auto* magnifier = new QwtPlotMagnifier(canvas());
  magnifier->setEnabled(true);
  magnifier->setAxisEnabled(QwtPlot::yRight, false);
  magnifier->setAxisEnabled(QwtPlot::xTop, false);
  panner_ = new QwtPlotPanner(canvas());
  panner_->setAxisEnabled(QwtPlot::yRight, false);
  panner_->setAxisEnabled(QwtPlot::xTop, false);
  auto* grid = new QwtPlotGrid;
  grid->enableYMin(true);
  const QPen gridPen(QColor(88, 96, 106), 0, Qt::SolidLine);
  grid->setMajorPen(gridPen);
  grid->setMinorPen(gridPen);
  grid->attach(this);
  setAxisScaleDraw(QwtPlot::xBottom, new VTDataVlScaleDraw);
  setAxisScale(QwtPlot::xBottom, kBottomMin, kBottomMax);
  setAxisScale(QwtPlot::yLeft, -100, 500);
  setMinimumSize(300, 200);
  setWindowTitle(tr("Scale Window"));
  // Histories are newest first, so the positions run backwards: index 0 lies at 5990 and index 599
  // at 0. On the initial bottom scale, which starts at 700, index 529 is the oldest sample in
  // view.
  for (int i = 0; i < dataviz::kHistoryLength; ++i) x_[i] = (dataviz::kHistoryLength - 1 - i) * 10;
  timer_->setInterval(kTickMilliseconds);
  connect(timer_, &QTimer::timeout, this, &VTDataVlCanvasWidget::addToValue);
}

VTDataVlCanvasWidget::~VTDataVlCanvasWidget() {
  timer_->stop();
  refreshing_.store(false);
  std::lock_guard<std::mutex> lock(registryLock_);
  for (auto& entry : records_) {
    entry.second->curve->detach();
    delete entry.second->curve;
  }
  records_.clear();
}

QColor VTDataVlCanvasWidget::jointColour(int bvhJoint) {
  if (bvhJoint < 0 || bvhJoint >= tlbase::kBvhJointCount) return QColor();
  // Red changes every 16 joints, green every 4 and blue within each group of 4. Joint 22 gives k =
  // 2, m = 1 and n = 2, which is the colour (56, 51, 255).
  const int k = bvhJoint / 16 + 1;
  const int m = (bvhJoint / 4) % 4;
  const int n = bvhJoint % 4;
  static constexpr int kBlue[] = {0, 127, 255, 255};
  return QColor(255 * k / 9, 255 * m / 5, kBlue[n], 255);
}

dataviz::CurveRecord* VTDataVlCanvasWidget::addCurve(const QString& key) {
  std::lock_guard<std::mutex> lock(registryLock_);
  auto found = records_.find(key);
  // A repeated key keeps its curve and history. The registry owns the record, so the returned
  // pointer is valid only until the key is removed or the curves are cleared.
  if (found != records_.end()) return found->second.get();
  auto record = std::make_unique<dataviz::CurveRecord>();
  record->key = key;
  record->parts = dataviz::parseCurveKey(key);
  record->curve = new VTDataVlPlotItem(key);
  if (record->parts.bvhJoint >= 0) {
    record->curve->setPen(QPen(jointColour(record->parts.bvhJoint), 0, Qt::SolidLine));
  }
  record->curve->attach(this);
  record->curve->setStyle(QwtPlotCurve::Lines);
  record->curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
  dataviz::CurveRecord* raw = record.get();
  records_.emplace(key, std::move(record));
  dirty_ = true;
  return raw;
}

void VTDataVlCanvasWidget::removeCurve(const QString& key) {
  std::lock_guard<std::mutex> lock(registryLock_);
  auto found = records_.find(key);
  if (found == records_.end()) return;
  found->second->curve->detach();
  delete found->second->curve;
  records_.erase(found);
  dirty_ = true;
}

void VTDataVlCanvasWidget::clearCurves() {
  {
    std::lock_guard<std::mutex> lock(registryLock_);
    for (auto& entry : records_) {
      entry.second->curve->detach();
      delete entry.second->curve;
    }
    records_.clear();
    // The redraw below already shows the empty plot, so no tick is needed for it.
    dirty_ = false;
  }
  redraw();
}

void VTDataVlCanvasWidget::setJointNames(const QStringList& names) {
  jointNames_ = names;
  clearCurves();
}

void VTDataVlCanvasWidget::appendValue(const QString& key, double value) {
  // Tested before locking, so an idle plot costs the pushing thread no wait. A call already past
  // this test when stopRefresh runs may still append its value.
  if (!refreshing_.load()) return;
  std::lock_guard<std::mutex> lock(registryLock_);
  auto found = records_.find(key);
  if (found == records_.end()) return;
  found->second->append(value);
  dirty_ = true;
}

void VTDataVlCanvasWidget::appendEach(const ValueSource& source) {
  if (!refreshing_.load()) return;
  std::lock_guard<std::mutex> lock(registryLock_);
  for (auto& entry : records_) {
    double value = 0;
    // The source runs with registryLock_ held, and the mutex is not recursive: it must not call
    // back into a plot method that locks.
    if (source(entry.second->parts, &value)) {
      entry.second->append(value);
      dirty_ = true;
    }
  }
}

void VTDataVlCanvasWidget::startRefresh() {
  timer_->start();
  refreshing_.store(true);
}

void VTDataVlCanvasWidget::stopRefresh() {
  timer_->stop();
  // Histories and a pending dirty_ mark survive the stop, so the first tick after a restart draws
  // what is left.
  refreshing_.store(false);
}

void VTDataVlCanvasWidget::resetHorizontalScale() {
  setAxisScale(QwtPlot::xBottom, kBottomMin, kBottomMax);
}

QStringList VTDataVlCanvasWidget::curveKeys() const {
  std::lock_guard<std::mutex> lock(registryLock_);
  QStringList keys;
  for (const auto& entry : records_) keys << entry.first;
  return keys;
}

std::vector<double> VTDataVlCanvasWidget::history(const QString& key) const {
  std::lock_guard<std::mutex> lock(registryLock_);
  auto found = records_.find(key);
  if (found == records_.end()) return {};
  const dataviz::CurveRecord& record = *found->second;
  return std::vector<double>(record.history.begin(), record.history.begin() + record.count);
}

void VTDataVlCanvasWidget::addToValue() {
  {
    std::lock_guard<std::mutex> lock(registryLock_);
    if (!dirty_) return;
    dirty_ = false;
    double low = 0;
    double high = 0;
    for (auto& entry : records_) {
      const dataviz::CurveRecord& record = *entry.second;
      if (record.count <= 0) continue;
      if (fixedScale_ == 0) {
        const auto [lowest, highest] =
            std::minmax_element(record.history.begin(), record.history.begin() + record.count);
        // Both bounds start at 0, so the scale includes zero: values from 2 to 5 give 0 to 5. Only
        // when both bounds lie within kFlat of zero does it become -1 to 1, which avoids an empty
        // range. The bounds grow from record to record, so the scale set for the last one covers
        // them all.
        low = std::min(low, *lowest);
        high = std::max(high, *highest);
        if (low > -kFlat && low < kFlat && high > -kFlat && high < kFlat) {
          setAxisScale(QwtPlot::yLeft, -1, 1);
        } else {
          setAxisScale(QwtPlot::yLeft, low, high);
        }
      }
      // This overload of setSamples copies the arrays, so later appends cannot change what is
      // being drawn.
      record.curve->setSamples(x_.data(), record.history.data(), record.count);
    }
  }
  redraw();
}

void VTDataVlCanvasWidget::redraw() {
  ++redraws_;
  replot();
}
