// The compass calibration wizard's connection page: the sensor map, the suit's picture, what to
// do, and "Connect". It keeps the joints of the last connection report until it is reset.
//
// Threads: the GUI thread only.
#pragma once

#include <QVector>
#include <QWidget>

class QPushButton;
class SensorMapWidget;

class ConnectionPage2 : public QWidget {
  Q_OBJECT

 public:
  explicit ConnectionPage2(QWidget* parent = nullptr);

  // No joints, every marker hidden, "Connect".
  void Reset();
  // The joints lit on the map, "Connect".
  void SetConnected(const QVector<int>& joints);

  const QVector<int>& ConnectedJoints() const { return joints_; }
  SensorMapWidget* sensorMap() const { return sensorMap_; }
  QPushButton* connectButton() const { return connectButton_; }

 signals:
  void SigConnect();

 private slots:
  void on_pushButton_connect_clicked();

 private:
  SensorMapWidget* sensorMap_;  // form: "widget_sensor_map"
  QPushButton* connectButton_;  // form: "pushButton_connect"
  QVector<int> joints_;
};
