/*
 * Lays out a page with a sensor map beside a picture, a prompt and a connect button. A press shows
 * the button as pressed and emits SigConnect; the page makes no connection itself. Whoever answers
 * calls SetConnected with the joints and channel, or Reset to clear them, and both put the button
 * back to "Connect".
 */
#include "tools/connection_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/freq_pictures.h"
#include "tools/sensor_map_widget.h"

ConnectionPage::ConnectionPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConnectionPage"));
  resize(491, 331);
  auto* layout = new QHBoxLayout(this);
  sensorMap_ = new SensorMapWidget(this);
  sensorMap_->setObjectName(QStringLiteral("widget_sensor_map"));
  layout->addWidget(sensorMap_, 1);

  auto* column = new QVBoxLayout;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("label_icon"));
  picture->setPixmap(QPixmap(freqManagerResource(QStringLiteral("1.png"))));
  picture->setAlignment(Qt::AlignCenter);
  column->addWidget(picture);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("label"));
  text->setText(
      tr("<html><head/><body><p>Please power on the sensors you want to operate, and then click "
         "on connect.</p></body></html>"));
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text->setWordWrap(true);
  column->addWidget(text, 1);
  connectButton_ = new QPushButton(tr("Connect"), this);
  connectButton_->setObjectName(QStringLiteral("pushButton_connect"));
  column->addWidget(connectButton_, 0, Qt::AlignHCenter);
  layout->addLayout(column, 1);

  // Wires on_pushButton_connect_clicked by matching its name to the button's object name, so it
  // has to run after the button exists and is named. Renaming one of the two without the other
  // leaves the button dead.
  QMetaObject::connectSlotsByName(this);
}

void ConnectionPage::Reset() {
  // -1 stands for no channel until the next SetConnected.
  channel_ = -1;
  joints_.clear();
  sensorMap_->SetConnected(QVector<int>());
  connectButton_->setText(tr("Connect"));
  connectButton_->setDown(false);
  sensorMap_->HideAll();
}

void ConnectionPage::SetConnected(const QVector<int>& joints, int channel) {
  joints_ = joints;
  channel_ = channel;
  connectButton_->setText(tr("Connect"));
  connectButton_->setDown(false);
  sensorMap_->SetConnected(joints);
}

void ConnectionPage::on_pushButton_connect_clicked() {
  // Shown pressed, never disabled: a second press asks again.
  connectButton_->setText(tr("Connecting..."));
  // Qt has already raised the button when clicked is emitted, so the pressed look is set again
  // here. It is set before the signal, since a directly connected receiver may call SetConnected
  // during the emit and its reset of the button must come last.
  connectButton_->setDown(true);
  emit SigConnect();
}
