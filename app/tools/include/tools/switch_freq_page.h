// The wizard's switch page: the sensor map, the hub's current channel with its picture, the tiles
// of CH1 to CH3 to choose the new one from, and "Switch". CH4 and CH5 appear only as the current
// channel. Pressing "Switch" on another channel than the current one disables the tiles and asks
// for the switch; the next SetConnected shows the outcome and enables them again.
#pragma once

#include <QVector>
#include <QWidget>

class ChannelWidget;
class QLabel;
class QPushButton;
class SensorMapWidget;

class SwitchFreqPage : public QWidget {
  Q_OBJECT

 public:
  explicit SwitchFreqPage(QWidget* parent = nullptr);

  void SetConnected(const QVector<int>& joints, int channel);
  // The channel's picture and name (channels 0 to 4); Switch is enabled when the selection
  // differs from the current channel.
  void ShowCurrentChannel(int channel);
  void SelectChannel(int index);
  // "CH1" to "CH5" for 0 to 4; empty for any other index.
  static QString ChannelName(int index);

  const QVector<int>& ConnectedJoints() const { return joints_; }
  int CurrentChannel() const { return currentChannel_; }
  int SelectedChannel() const { return selectedChannel_; }
  SensorMapWidget* sensorMap() const { return sensorMap_; }
  ChannelWidget* channelTile(int index) const;
  QPushButton* switchButton() const { return switchButton_; }

 signals:
  void SigSwitchChannel(int channel_index);

 private slots:
  void on_pushButton_operation_clicked();

 private:
  // Deselects every tile but the one of the selected channel.
  void MarkSelectedTile();

  SensorMapWidget* sensorMap_;     // form: "widget_sensor_map"
  QLabel* currentChannelLabel_;    // form: "label_current_channel"
  QLabel* currentChannelPicture_;  // form: "label_current_channel_pic"
  ChannelWidget* tiles_[3];        // form: "widget_channel1" to "widget_channel3"
  QLabel* selectedChannelLabel_;   // form: "label_selected_channel"
  QPushButton* switchButton_;      // form: "pushButton_operation"
  QVector<int> joints_;
  int currentChannel_ = -1;
  int selectedChannel_ = 0;
};
