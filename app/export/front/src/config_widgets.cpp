/*
 * Carries export settings between an exporter and the controls that show them. SetExporter narrows
 * the given exporter to the type a widget understands, Prepare copies its settings into the
 * controls, and Apply writes the choices back, so SetExporter has to run before Prepare. Controls
 * are built on the first Prepare, not in the constructor, so a null combo pointer means "not built
 * yet". Rotation and calculation choices travel as item data, not as row numbers.
 */
#include "export/config_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "export/custom_bvh_exporter.h"

namespace ts = tlcore::solver;

namespace {

// The position in this list is the number the exporters receive: "YZX" is 3. Moving an entry
// changes what a stored order means, and the loop bound in fillRotation has to match the length.
const char* const kRotationOrders[] = {"XZY", "YXZ", "XYZ", "YZX", "ZXY", "ZYX"};

void fillRotation(QComboBox* box) {
  box->clear();
  for (int order = 0; order < 6; ++order) box->addItem(kRotationOrders[order], order);
}

// An unknown value leaves the current choice alone. Passing on the -1 of findData would clear the
// box, and Apply would then read 0 from its empty data.
void selectData(QComboBox* box, int data) {
  const int index = box->findData(data);
  if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

// ---- BvhConfigWidget ----

BvhConfigWidget::BvhConfigWidget(QWidget* parent) : BaseConfigWidget(parent) {}

void BvhConfigWidget::Build() {
  setObjectName("BvhExportConfig");
  setMinimumSize(189, 118);
  auto* grid = new QGridLayout(this);
  rotationLabel = new QLabel(this);
  mRotation = new QComboBox(this);
  mRotation->setObjectName("mRotation");
  mDisplacementCheck = new QCheckBox(this);
  mDisplacementCheck->setObjectName("mDisplacementCheck");
  grid->addWidget(rotationLabel, 0, 0);
  grid->addWidget(mRotation, 0, 1);
  grid->addWidget(new QLabel(QString(), this), 1, 0);
  grid->addWidget(mDisplacementCheck, 1, 1);
  grid->setRowStretch(2, 1);
  fillRotation(mRotation);
  Retranslate();
}

// The format is read only when the cast succeeds. After a failed cast the old format stays, but
// Apply refuses to run because exporter is null.
void BvhConfigWidget::SetExporter(ts::BaseExporter* e) {
  exporter = dynamic_cast<ts::BvhExporter*>(e);
  if (exporter != nullptr) format = exporter->GetBvhFormat();
}

bool BvhConfigWidget::Prepare(const QString& formatName) {
  if (mRotation == nullptr) {
    Build();
  } else {
    Retranslate();
  }
  selectData(mRotation, static_cast<int>(format.rotationOrder));
  // Other formats that share this widget hide the box, yet it still holds the format's flag, so
  // Apply hands the same value back for them.
  mDisplacementCheck->setVisible(formatName == "Biovision BVH(*.bvh)");
  mDisplacementCheck->setChecked(format.withDisplacement);
  return true;
}

bool BvhConfigWidget::Apply() {
  if (exporter == nullptr || mRotation == nullptr) return false;
  format.withDisplacement = mDisplacementCheck->isChecked();
  format.rotationOrder = mRotation->currentData().toUInt();
  exporter->SetBvhFormat(format);
  return true;
}

// Forces displacement off whatever the box says, because the biped conversion reads a layout
// without displacement channels. The cached format changes too, so a Prepare without a new
// SetExporter shows the box unchecked.
bool BvhConfigWidget::ApplyForBiped() {
  if (exporter == nullptr || mRotation == nullptr) return false;
  format.withDisplacement = false;
  format.rotationOrder = mRotation->currentData().toUInt();
  exporter->SetBvhFormat(format);
  return true;
}

// May run before Build, when no labels exist. One null check stands for the lot, since Build
// creates the controls together before it calls this.
void BvhConfigWidget::Retranslate() {
  setWindowTitle(tr("Form"));
  if (mRotation == nullptr) return;
  mDisplacementCheck->setText(tr("Displacement"));
  rotationLabel->setText(tr("Rotation:"));
}

// ---- CustomBvhConfigWidget ----

CustomBvhConfigWidget::CustomBvhConfigWidget(QWidget* parent) : BaseConfigWidget(parent) {}

void CustomBvhConfigWidget::Build() {
  setObjectName("CustomBvhExportConfig");
  setMinimumSize(189, 118);
  auto* grid = new QGridLayout(this);
  rotationLabel = new QLabel(this);
  mRotation = new QComboBox(this);
  mRotation->setObjectName("mRotation");
  mDisplacementCheck = new QCheckBox(this);
  mDisplacementCheck->setObjectName("mDisplacementCheck");
  addTPos = new QLabel(this);
  addTPos->setObjectName("addTPos");
  TPosPosition = new QComboBox(this);
  TPosPosition->setObjectName("TPosPosition");
  TPosPosition->setMinimumWidth(60);
  grid->addWidget(rotationLabel, 0, 0);
  grid->addWidget(mRotation, 0, 1);
  grid->addWidget(mDisplacementCheck, 1, 1);
  grid->addWidget(addTPos, 2, 0);
  grid->addWidget(TPosPosition, 2, 1);
  grid->setRowStretch(3, 1);
  fillRotation(mRotation);
  Retranslate();
}

void CustomBvhConfigWidget::FillTPose() {
  TPosPosition->clear();
  TPosPosition->addItems(
      {tr("Unavailable"), tr("Head Frame"), tr("Tail Frame"), tr("Head And Tail")});
  TPosPosition->setCurrentIndex(0);
}

void CustomBvhConfigWidget::SetExporter(ts::BaseExporter* e) {
  exporter = dynamic_cast<CustomBvhExporter*>(e);
}

bool CustomBvhConfigWidget::Prepare(const QString& /*formatName*/) {
  if (mRotation == nullptr) {
    Build();
  } else {
    Retranslate();
  }
  // The T-pose choice is not read from the exporter, so each Prepare starts it at "Unavailable",
  // while rotation and displacement below come from the exporter.
  FillTPose();
  if (exporter != nullptr) {
    selectData(mRotation, static_cast<int>(exporter->GetRotationOrder()));
    mDisplacementCheck->setChecked(exporter->GetWithDisplacement());
  }
  return true;
}

bool CustomBvhConfigWidget::Apply() {
  if (exporter == nullptr || mRotation == nullptr) return false;
  exporter->SetBvhFormat(mDisplacementCheck->isChecked(), mRotation->currentData().toUInt());
  // The row number is the mode: 0 for "Unavailable", 1 head, 2 tail, 3 both. The order of the
  // items in FillTPose therefore matters.
  exporter->SetTPoseMode(static_cast<std::uint32_t>(TPosPosition->currentIndex()));
  return true;
}

void CustomBvhConfigWidget::Retranslate() {
  setWindowTitle(tr("Form"));
  if (mRotation == nullptr) return;
  rotationLabel->setText(tr("Rotation:"));
  mDisplacementCheck->setText(tr("Displacement"));
  addTPos->setText(tr("Add T-Pose:"));
  // The T-pose items follow the language; the choice goes back to "Unavailable".
  FillTPose();
}

// ---- CalcConfigWidget ----

CalcConfigWidget::CalcConfigWidget(QWidget* parent) : BaseConfigWidget(parent) {}

void CalcConfigWidget::Build() {
  setObjectName("CalcConfigWidget");
  setMinimumWidth(200);
  auto* column = new QVBoxLayout(this);
  // The pointers come in by reference, so each call assigns the member fields that Retranslate
  // reads at the end of Build.
  const auto box = [&](QGroupBox*& group, QComboBox*& combo, const char* name) {
    group = new QGroupBox(this);
    auto* inner = new QVBoxLayout(group);
    combo = new QComboBox(group);
    combo->setObjectName(name);
    combo->setMinimumWidth(100);
    inner->addWidget(combo);
    column->addWidget(group);
  };
  box(quaternionBox, mCalcQuaternion, "mCalcQuaternion");
  box(accelerationBox, mCalcAcc, "mCalcAcc");
  box(gyroBox, mGyro, "mGyro");
  column->addStretch(1);
  Retranslate();
}

void CalcConfigWidget::SetExporter(ts::BaseExporter* e) {
  exporter = dynamic_cast<ts::CalcExporter*>(e);
}

bool CalcConfigWidget::Prepare(const QString& /*formatName*/) {
  if (mCalcQuaternion == nullptr) {
    Build();
  } else {
    Retranslate();
  }
  if (exporter != nullptr) {
    const ts::CalcExporter::CalcDataTypes types = exporter->GetCalcDataTypes();
    // Matching by data matters here: type 3 selects the fifth row, "BVH global", because the item
    // with 4 sits before it.
    selectData(mCalcQuaternion, static_cast<int>(types.quaternionType));
    selectData(mCalcAcc, static_cast<int>(types.accelerationType));
    selectData(mGyro, static_cast<int>(types.gyroType));
  }
  return true;
}

bool CalcConfigWidget::Apply() {
  if (exporter == nullptr || mCalcQuaternion == nullptr) return false;
  ts::CalcExporter::CalcDataTypes types;
  types.quaternionType = mCalcQuaternion->currentData().toUInt();
  types.accelerationType = mCalcAcc->currentData().toUInt();
  types.gyroType = mGyro->currentData().toUInt();
  exporter->SetCalcDataTypes(types);
  return true;
}

void CalcConfigWidget::Retranslate() {
  if (mCalcQuaternion == nullptr) return;
  quaternionBox->setTitle(tr("Quaternion"));
  accelerationBox->setTitle(tr("Acceleration"));
  gyroBox->setTitle(tr("Angular velocity"));
  // Clearing a combo loses its choice, so the item data is kept and looked up again after the
  // refill; the texts play no part, so the choice survives a change of language. On the first fill
  // there is no data, and the first row stays selected.
  const auto refill = [](QComboBox* combo, const QList<QPair<QString, int>>& items) {
    const QVariant kept = combo->currentData();
    combo->clear();
    for (const auto& item : items) combo->addItem(item.first, item.second);
    if (kept.isValid()) selectData(combo, kept.toInt());
  };
  refill(mCalcQuaternion, {{tr("Sensor global"), 0},
                           {tr("Bone global"), 1},
                           {tr("Bone local"), 2},
                           {tr("BVH local"), 4},
                           {tr("BVH global"), 3}});
  refill(mCalcAcc, {{tr("Sensor local"), 0}, {tr("Sensor global"), 1}});
  refill(mGyro, {{tr("Sensor local"), 0}, {tr("Sensor global"), 1}});
}
