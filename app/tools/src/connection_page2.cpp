/*
 * Shows a sensor map next to a picture, a prompt and a connect button, much like ConnectionPage
 * but without keeping a channel. Pressing the button marks it as connecting and emits SigConnect.
 * The page then stays in that state until its owner calls SetConnected with the joints found, or
 * Reset.
 */
#include "tools/connection_page2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/freq_pictures.h"
#include "tools/sensor_map_widget.h"

ConnectionPage2::ConnectionPage2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConnectionPage2"));
  resize(487, 331);
  auto* layout = new QHBoxLayout(this);
  sensorMap_ = new SensorMapWidget(this);
  sensorMap_->setObjectName(QStringLiteral("widget_sensor_map"));
  layout->addWidget(sensorMap_, 1);

  auto* column = new QVBoxLayout;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("label_icon"));
  picture->setPixmap(QPixmap(freqManagerResource(QStringLiteral("6.png"))));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  column->addWidget(picture);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("label"));
  text->setText(
      tr("<html><head/><body><p>Please power on the sensors you want to operate, and then click "
         "on connect.</p></body></html>"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text, 1);
  connectButton_ = new QPushButton(tr("Connect"), this);
  connectButton_->setObjectName(QStringLiteral("pushButton_connect"));
  column->addWidget(connectButton_, 0, Qt::AlignHCenter);
  layout->addLayout(column, 1);

  // Looks up children by object name, so the button must have been named "pushButton_connect" by
  // now. The slot has no other connection in this constructor.
  QMetaObject::connectSlotsByName(this);
}

void ConnectionPage2::Reset() {
  // The stored joints and the map are emptied together, so the page and its map do not disagree
  // about what is connected.
  joints_.clear();
  sensorMap_->SetConnected(QVector<int>());
  connectButton_->setText(tr("Connect"));
  connectButton_->setDown(false);
  sensorMap_->HideAll();
}

void ConnectionPage2::SetConnected(const QVector<int>& joints) {
  // An empty list is accepted as well: the button still returns to "Connect" and the map is given
  // no joints.
  joints_ = joints;
  connectButton_->setText(tr("Connect"));
  connectButton_->setDown(false);
  sensorMap_->SetConnected(joints);
}

void ConnectionPage2::on_pushButton_connect_clicked() {
  // Shown pressed, never disabled: a second press asks again.
  connectButton_->setText(tr("Connecting..."));
  // The label and pressed look come before the emit, because a receiver that answers at once
  // resets them from inside the signal and would otherwise be overwritten.
  connectButton_->setDown(true);
  emit SigConnect();
}
