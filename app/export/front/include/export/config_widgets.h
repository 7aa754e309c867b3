// The four option widgets of the export formats. Each builds its form on its first Prepare and
// carries its controls' values into its exporter in Apply, which the registry calls only when an
// export starts. GUI thread only.
#pragma once

#include "export/config_widget_mgr.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/calc_exporter.h"

class CustomBvhExporter;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

// Rotation order and displacement of the BVH, biped and FBX exporters; the displacement box shows
// for "Biovision BVH(*.bvh)" only. It shows the format of the selected format's own exporter.
class BvhConfigWidget : public ConfigWidgetMgr::BaseConfigWidget {
 public:
  explicit BvhConfigWidget(QWidget* parent = nullptr);
  bool Apply() override;
  bool Prepare(const QString& formatName) override;
  void SetExporter(tlcore::solver::BaseExporter* exporter) override;
  void Retranslate() override;
  // Apply with the displacement forced off.
  bool ApplyForBiped();

 private:
  void Build();

  tlcore::solver::BvhExporter* exporter = nullptr;
  tlcore::solver::BvhExporter::BvhFormat format;
  QComboBox* mRotation = nullptr;  // null until the first Prepare
  QCheckBox* mDisplacementCheck = nullptr;
  QLabel* rotationLabel = nullptr;
};

// Processed BVH: rotation order and displacement as the output settings hold them, and the T-pose
// frames, which start at "Unavailable" each time the format is selected.
class CustomBvhConfigWidget : public ConfigWidgetMgr::BaseConfigWidget {
 public:
  explicit CustomBvhConfigWidget(QWidget* parent = nullptr);
  bool Apply() override;
  bool Prepare(const QString& formatName) override;
  void SetExporter(tlcore::solver::BaseExporter* exporter) override;
  void Retranslate() override;

 private:
  void Build();
  void FillTPose();

  CustomBvhExporter* exporter = nullptr;
  QComboBox* mRotation = nullptr;
  QCheckBox* mDisplacementCheck = nullptr;
  QComboBox* TPosPosition = nullptr;
  QLabel* rotationLabel = nullptr;
  QLabel* addTPos = nullptr;
};

// The three calculated data types.
class CalcConfigWidget : public ConfigWidgetMgr::BaseConfigWidget {
 public:
  explicit CalcConfigWidget(QWidget* parent = nullptr);
  bool Apply() override;
  bool Prepare(const QString& formatName) override;
  void SetExporter(tlcore::solver::BaseExporter* exporter) override;
  void Retranslate() override;

 private:
  void Build();

  tlcore::solver::CalcExporter* exporter = nullptr;
  QGroupBox* quaternionBox = nullptr;
  QGroupBox* accelerationBox = nullptr;
  QGroupBox* gyroBox = nullptr;
  QComboBox* mCalcQuaternion = nullptr;
  QComboBox* mCalcAcc = nullptr;
  QComboBox* mGyro = nullptr;
};

// The centre of mass has no options.
class CenterOfMassConfigWidget : public ConfigWidgetMgr::BaseConfigWidget {
 public:
  using BaseConfigWidget::BaseConfigWidget;
  bool Apply() override { return true; }
  bool Prepare(const QString& /*formatName*/) override { return true; }
  void SetExporter(tlcore::solver::BaseExporter* /*exporter*/) override {}
  void Retranslate() override {}
};
