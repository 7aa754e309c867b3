/*
 * Shows on a model view which joints are connected, with a count beneath it. SetConnected replaces
 * the whole picture each time: it makes the nodes visible at ratio 0, then raises the listed ones
 * to 100.
 */
#include "tools/sensor_map_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tools/freq_pictures.h"

SensorMapWidget::SensorMapWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SensorMapWidget"));
  resize(325, 422);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  modelView_ = new ModelView(this);
  modelView_->setObjectName(QStringLiteral("model_view"));
  layout->addWidget(modelView_);
  sensorCount_ = new QLabel(this);
  sensorCount_->setObjectName(QStringLiteral("label_sensor_count"));
  sensorCount_->setMaximumHeight(40);
  sensorCount_->setAlignment(Qt::AlignCenter);
  sensorCount_->setText(tr("Connections: 0"));
  layout->addWidget(sensorCount_);

  modelView_->loadModelTemplate(freqManagerResource(QStringLiteral("KinodeProModel.xml")));
  // Comes after the template is loaded, so that no node is visible before the first SetConnected.
  HideAll();
}

void SensorMapWidget::HideAll() {
  for (BoneNode* node : modelView_->boneNodes()) node->setVisible(false);
}

void SensorMapWidget::ShowAll() {
  for (BoneNode* node : modelView_->boneNodes()) {
    node->setRatio(0);
    node->setVisible(true);
  }
}

void SensorMapWidget::SetConnected(const QVector<int>& joints) {
  sensorCount_->setText(tr("Connections: %1").arg(joints.size()));
  ShowAll();
  for (int joint : joints) {
    // Joints count from 0 and nodes from 1: joint 4 sets node 5. A joint without a node is
    // skipped, though the count above includes it.
    if (BoneNode* node = modelView_->boneNode(joint + 1)) node->setRatio(100);
  }
}
