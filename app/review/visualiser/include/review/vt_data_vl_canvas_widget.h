// The data visualiser's plot: a Qwt plot that keeps one curve per selected curve key, with the
// values of each key newest first (at most 600), and every 10 ms while refreshing copies the
// histories into the curves, fits the vertical scale (adaptive mode) and redraws. An idle plot is
// not redrawn: the tick redraws only when a curve or a history changed since the last redraw.
//
// Threads and locks: registryLock_ guards the registry (records_), every record's history and
// count, and dirty_. appendValue and appendEach are called from the thread that pushes data into
// the solver, inside the output pipe's list lock (lock order: pipe list lock, then registry lock);
// they never wait for anything else. Everything else, drawing included, is GUI-thread only, and
// the GUI thread never calls the output pipe while it holds registryLock_. refreshing_ is atomic.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <qwt_plot.h>

#include "review/vt_data_vl_curve.h"

class QTimer;
class QwtPlotPanner;

class VTDataVlCanvasWidget : public QwtPlot {
  Q_OBJECT

 public:
  static constexpr int kTickMilliseconds = 10;
  static constexpr double kBottomMin = 700;
  static constexpr double kBottomMax = 6500;

  // Gives a record's value from the frame at hand; false when the frame has none for it.
  using ValueSource = std::function<bool(const dataviz::CurveKey& key, double* value)>;

  explicit VTDataVlCanvasWidget(QWidget* parent = nullptr);
  ~VTDataVlCanvasWidget() override;

  // The record of the key, made (with its curve attached, no redraw) when there is none.
  dataviz::CurveRecord* addCurve(const QString& key);
  void removeCurve(const QString& key);
  // Deletes every curve and redraws.
  void clearCurves();
  // Stores the names (row i of the joint table) and clears the curves.
  void setJointNames(const QStringList& names);
  QStringList jointNames() const { return jointNames_; }

  // Any thread: appends to the key's history while refreshing; dropped otherwise or without a
  // record.
  void appendValue(const QString& key, double value);
  // Any thread: appends, under one lock, the value the source gives for every record.
  void appendEach(const ValueSource& source);

  void startRefresh();
  void stopRefresh();
  bool isRefreshing() const { return refreshing_.load(); }
  void resetHorizontalScale();
  // 0 adaptive (the vertical scale follows the values), 1 fixed.
  void setFixedScale(int fixed) { fixedScale_ = fixed; }
  int fixedScale() const { return fixedScale_; }

  // For tests and benchmarks: the keys, one key's history (newest first), the redraws so far.
  QStringList curveKeys() const;
  std::vector<double> history(const QString& key) const;
  int redrawCount() const { return redraws_; }
  // The pen colour of a joint, by position in the BVH hierarchy order (0 to 58).
  static QColor jointColour(int bvhJoint);

 public slots:
  // The 10 ms tick.
  void addToValue();

 private:
  void redraw();

  int fixedScale_ = 0;
  QTimer* timer_;
  std::array<double, dataviz::kHistoryLength> x_{};
  QStringList jointNames_;
  QwtPlotPanner* panner_;
  std::atomic<bool> refreshing_{false};
  int redraws_ = 0;

  mutable std::mutex registryLock_;
  std::map<QString, std::unique_ptr<dataviz::CurveRecord>> records_;
  bool dirty_ = false;
};
