// The Kinode Pro suit's sensor map: a body picture with one marker per sensor (template ids 1 to
// 17, sensor id = template id) and the number of connected sensors below it. Markers stay hidden
// until the first report; then the connected sensors show green and the others grey.
//
// Threads: the GUI thread only.
#pragma once

#include <QVector>
#include <QWidget>

class ModelView;
class QLabel;

class SensorMapWidget : public QWidget {
  Q_OBJECT

 public:
  explicit SensorMapWidget(QWidget* parent = nullptr);

  // Every marker hidden.
  void HideAll();
  // Every marker visible at ratio 0 (the level-0 colour).
  void ShowAll();
  // "Connections: n", every marker shown, the marker of joint j (template id j + 1) at ratio 100.
  void SetConnected(const QVector<int>& joints);

  ModelView* modelView() const { return modelView_; }
  QLabel* sensorCountLabel() const { return sensorCount_; }

 private:
  ModelView* modelView_;  // form: "model_view"
  QLabel* sensorCount_;   // form: "label_sensor_count"
};
