/*
 * Shows the connected joints and the current channel, and lets the user pick one of three channels
 * to switch to. A pressed tile goes through SelectChannel, which enables the Switch button when
 * the pick differs from the current channel. Pressing Switch locks the tiles and emits
 * SigSwitchChannel; they stay locked until SetConnected brings the outcome. Channels are handled
 * as indexes from 0 and shown as CH1 and up.
 */
#include "tools/switch_freq_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/channel_widget.h"
#include "tools/freq_pictures.h"
#include "tools/sensor_map_widget.h"

namespace {

// Five channels can be displayed as current, but just the first three can be chosen.
constexpr int kChannelCount = 5;
constexpr int kSelectableChannels = 3;
const char* const kChannelPictures[kChannelCount] = {"1.png", "1-2.png", "1-3.png", "1-4.png",
                                                     "1-5.png"};

// A fixed blank that holds the place of a channel without a tile, one at each end of the row.
QWidget* emptyCell(QWidget* parent, const char* objectName) {
  auto* cell = new QWidget(parent);
  cell->setObjectName(QLatin1String(objectName));
  cell->setFixedSize(40, 60);
  return cell;
}

}  // namespace

SwitchFreqPage::SwitchFreqPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SwitchFreqPage"));
  resize(516, 352);
  auto* layout = new QHBoxLayout(this);
  sensorMap_ = new SensorMapWidget(this);
  sensorMap_->setObjectName(QStringLiteral("widget_sensor_map"));
  layout->addWidget(sensorMap_, 1);

  auto* column = new QVBoxLayout;
  currentChannelLabel_ = new QLabel(tr("Current channel: CH1"), this);
  currentChannelLabel_->setObjectName(QStringLiteral("label_current_channel"));
  currentChannelLabel_->setAlignment(Qt::AlignCenter);
  column->addWidget(currentChannelLabel_);
  currentChannelPicture_ = new QLabel(this);
  currentChannelPicture_->setObjectName(QStringLiteral("label_current_channel_pic"));
  currentChannelPicture_->setPixmap(QPixmap(freqManagerResource(QStringLiteral("1-3.png"))));
  currentChannelPicture_->setAlignment(Qt::AlignCenter);
  column->addWidget(currentChannelPicture_);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addStretch();
  row->addWidget(emptyCell(this, "widget_channel4"));
  for (int i = 0; i < kSelectableChannels; ++i) {
    tiles_[i] = new ChannelWidget(this);
    tiles_[i]->setObjectName(QStringLiteral("widget_channel%1").arg(i + 1));
    row->addWidget(tiles_[i]);
  }
  row->addWidget(emptyCell(this, "widget_channel5"));
  row->addStretch();
  column->addLayout(row);

  selectedChannelLabel_ = new QLabel(tr("Selected channel: CH2"), this);
  selectedChannelLabel_->setObjectName(QStringLiteral("label_selected_channel"));
  selectedChannelLabel_->setAlignment(Qt::AlignCenter);
  column->addWidget(selectedChannelLabel_);
  switchButton_ = new QPushButton(tr("Switch"), this);
  switchButton_->setObjectName(QStringLiteral("pushButton_operation"));
  column->addWidget(switchButton_, 0, Qt::AlignHCenter);
  layout->addLayout(column, 1);
  QMetaObject::connectSlotsByName(this);

  for (int i = 0; i < kSelectableChannels; ++i) {
    tiles_[i]->SetChannel(i);
    tiles_[i]->SetSelected(i == 0);
    // Selection is exclusive: the tiles are cleared before the pressed one is marked.
    connect(tiles_[i], &ChannelWidget::SigPressed, this, [this, i] {
      for (ChannelWidget* tile : tiles_) tile->SetSelected(false);
      tiles_[i]->SetSelected(true);
      SelectChannel(i);
    });
  }
  // Replaces the CH2 text set above with CH1, to match the tile marked in the loop.
  SelectChannel(0);
}

// Null outside 0 to 2.
ChannelWidget* SwitchFreqPage::channelTile(int index) const {
  return index >= 0 && index < kSelectableChannels ? tiles_[index] : nullptr;
}

// CH1 to CH5 for 0 to 4, empty otherwise.
QString SwitchFreqPage::ChannelName(int index) {
  return index >= 0 && index < kChannelCount ? tr("CH%1").arg(index + 1) : QString();
}

void SwitchFreqPage::SetConnected(const QVector<int>& joints, int channel) {
  joints_ = joints;
  sensorMap_->SetConnected(joints);
  // Set before SelectChannel, which compares against it to enable the button. On channel 3 the
  // picture is 1-4.png, the choice falls to 0 and Switch is enabled; on channel 1 the choice is 1
  // and Switch is disabled.
  currentChannel_ = channel;
  ShowCurrentChannel(channel);
  switchButton_->setText(tr("Switch"));
  switchButton_->setDown(false);
  for (ChannelWidget* tile : tiles_) tile->setEnabled(true);
  // On CH4 or CH5 the choice starts on CH1.
  SelectChannel(channel < kSelectableChannels ? channel : 0);
  MarkSelectedTile();
}

// An index outside 0 to 4 leaves the picture and label as they were, while the button state is
// still refreshed. currentChannel_ is not written here.
void SwitchFreqPage::ShowCurrentChannel(int channel) {
  if (channel >= 0 && channel < kChannelCount) {
    currentChannelPicture_->setPixmap(
        QPixmap(freqManagerResource(QLatin1String(kChannelPictures[channel]))));
    currentChannelLabel_->setText(tr("Current channel: %1").arg(ChannelName(channel)));
  }
  switchButton_->setEnabled(selectedChannel_ != channel);
}

void SwitchFreqPage::SelectChannel(int index) {
  selectedChannelLabel_->setText(tr("Selected channel: %1").arg(ChannelName(index)));
  selectedChannel_ = index;
  switchButton_->setEnabled(index != currentChannel_);
}

void SwitchFreqPage::MarkSelectedTile() {
  for (int i = 0; i < kSelectableChannels; ++i) {
    tiles_[i]->SetSelected(i == selectedChannel_);
    tiles_[i]->update();
  }
}

void SwitchFreqPage::on_pushButton_operation_clicked() {
  if (selectedChannel_ == currentChannel_) return;
  // Shown pressed, never disabled: a second press asks again.
  switchButton_->setText(tr("Switching..."));
  switchButton_->setDown(true);
  for (ChannelWidget* tile : tiles_) {
    // The choice is frozen during the switch, so a repeated press sends the same channel;
    // SetConnected enables the tiles again.
    tile->setEnabled(false);
    tile->update();
  }
  emit SigSwitchChannel(selectedChannel_);
}
