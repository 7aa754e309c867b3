// The wizard's connection page: the sensor map, the hub's picture, what to do, and "Connect". It
// keeps what the last connection report said until it is reset.
#pragma once

#include <QVector>
#include <QWidget>

class QPushButton;
class SensorMapWidget;

class ConnectionPage : public QWidget {
  Q_OBJECT

 public:
  explicit ConnectionPage(QWidget* parent = nullptr);

  // No connection known (channel -1), no sensor shown, "Connect".
  void Reset();
  // What a connection report said: the joints lit on the map and the hub's channel.
  void SetConnected(const QVector<int>& joints, int channel);

  const QVector<int>& ConnectedJoints() const { return joints_; }
  int Channel() const { return channel_; }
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
  int channel_ = 0;
};
