/*
 * Settings page for the format of output motion data: the BVH rate, rotation order, displacement
 * and reference, and the frames in which calculated data is given. The constructor builds empty
 * controls, reads the stored values into read_, and then fills the controls from read_, so the
 * filling must come last. apply() compares each control with read_, passes only the differences to
 * the settings store and the backend, and brings read_ up to date, so a second call without edits
 * sends nothing.
 */
#include "host/settings_output_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListView>

#include <utility>
#include <vector>

#include "tlbase/vt_settings.h"
#include "tlsdk/host_backend.h"

namespace {

const char kFreqKey[] = "Settings/OutputFormat/Freq";
const char kRotationKey[] = "Settings/OutputFormat/Rotation";
const char kDisplacementKey[] = "Settings/OutputFormat/Displacement";
const char kReferenceKey[] = "Settings/OutputFormat/Reference";
const char kQuaternionKey[] = "Settings/OutputFormat/CalcQuaternion";
const char kAccelerationKey[] = "Settings/OutputFormat/CalcAcceleration";
const char kGyroKey[] = "Settings/OutputFormat/CalcGyro";

using Entries = std::vector<std::pair<QString, int>>;

// Fills the list, each entry carrying its value, and selects the entry of `value` (none when no
// entry has it).
void fill(QComboBox* list, const Entries& entries, int value) {
  for (const auto& entry : entries) list->addItem(entry.first, entry.second);
  // Selection goes by the carried value, not by position: in the quaternion list the value 4
  // selects index 3, because "BVH local" stands before "BVH global". An unknown value makes
  // findData give -1, which clears the selection.
  list->setCurrentIndex(list->findData(value));
}

// The current entry's value; 0 when no entry is selected.
int currentValue(const QComboBox* list) { return list->currentData().toInt(); }

// One row of a group's grid: a label, right-aligned and vertically centred, and its control.
void addRow(QGridLayout* grid, int row, const char* labelName, const QString& text,
            QWidget* control) {
  // The grid was installed on a holder widget, so its parentWidget() is that holder and the label
  // becomes a sibling of its control.
  auto* label = new QLabel(text, grid->parentWidget());
  label->setObjectName(labelName);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
}

// A group box holding, at a fixed place, a widget with a grid without margins.
QGridLayout* groupGrid(QGroupBox* box, const char* widgetName, const QRect& place,
                       const char* gridName) {
  auto* holder = new QWidget(box);
  holder->setObjectName(widgetName);
  // The box gets no layout of its own, so this rectangle, in the box's coordinates, stays as set
  // when the page resizes the box.
  holder->setGeometry(place);
  // Passing the holder to the constructor installs the grid as its layout; that is what lets
  // callers get the holder back through parentWidget().
  auto* grid = new QGridLayout(holder);
  grid->setObjectName(gridName);
  grid->setContentsMargins(0, 0, 0, 0);
  return grid;
}

}  // namespace

SettingsOutputFormat::SettingsOutputFormat() {
  buildForm();
  readSettings();
  setupControls();
}

// Creates the controls without entries or values, which setupControls() adds later. Everything is
// parented below this page, so Qt deletes it together with the page.
void SettingsOutputFormat::buildForm() {
  setObjectName("SettingsOutputFormat");
  resize(488, 405);
  auto* page = new QGridLayout(this);
  page->setObjectName("gridLayout_2");

  auto* bvh = new QGroupBox(tr("BVH Data"), this);
  bvh->setObjectName("groupBox");
  QGridLayout* bvhGrid = groupGrid(bvh, "layoutWidget", QRect(30, 50, 253, 101), "gridLayout");
  QWidget* bvhHolder = bvhGrid->parentWidget();
  frequency_ = new QComboBox(bvhHolder);
  frequency_->setObjectName("mFreq");
  rotation_ = new QComboBox(bvhHolder);
  rotation_->setObjectName("mRotation");
  displacement_ = new QCheckBox(tr("Displacement"), bvhHolder);
  displacement_->setObjectName("mDisplacementCheck");
  reference_ = new QCheckBox(tr("Reference"), bvhHolder);
  reference_->setObjectName("mReferenceCheck");
  addRow(bvhGrid, 0, "label_9", tr("Frequency reducing:"), frequency_);
  addRow(bvhGrid, 1, "label_2", tr("Rotation:"), rotation_);
  // The check box carries its own text, so the label is empty and only keeps the box in the
  // control column.
  addRow(bvhGrid, 2, "label_3", QString(), displacement_);
  addRow(bvhGrid, 3, "label_4", QString(), reference_);
  page->addWidget(bvh, 0, 0);

  auto* calc = new QGroupBox(tr("Calculation Data"), this);
  calc->setObjectName("calcGroup");
  QGridLayout* calcGrid = groupGrid(calc, "layoutWidget1", QRect(33, 50, 241, 101), "gridLayout_3");
  QWidget* calcHolder = calcGrid->parentWidget();
  quaternion_ = new QComboBox(calcHolder);
  quaternion_->setObjectName("mCalcQuaternion");
  acceleration_ = new QComboBox(calcHolder);
  acceleration_->setObjectName("mCalcAcc");
  gyro_ = new QComboBox(calcHolder);
  gyro_->setObjectName("mGyro");
  for (QComboBox* list : {quaternion_, acceleration_, gyro_}) list->setView(new QListView(list));
  addRow(calcGrid, 0, "label_6", tr("Quaternion:"), quaternion_);
  addRow(calcGrid, 1, "label_7", tr("Acceleration:"), acceleration_);
  addRow(calcGrid, 2, "label_8", tr("Angular velocity:"), gyro_);
  page->addWidget(calc, 1, 0);
}

// Takes the snapshot that setupControls() shows and apply() compares against. With the fallback
// values the page shows frequency 1, rotation YXZ, displacement on, reference off, and the first
// entry of each calculated-data list.
void SettingsOutputFormat::readSettings() {
  const VTSettings& store = settingsStore();
  read_.frequencyRatio = store.intValue(kFreqKey, 1);
  read_.rotationOrder = store.intValue(kRotationKey, 1);
  read_.displacement = store.boolValue(kDisplacementKey, true);
  read_.reference = store.boolValue(kReferenceKey, false);
  read_.quaternionType = store.intValue(kQuaternionKey, 0);
  read_.accelerationType = store.intValue(kAccelerationKey, 0);
  read_.gyroType = store.intValue(kGyroKey, 0);
}

void SettingsOutputFormat::setupControls() {
  // Each entry carries the divisor, not its index: choosing "1/4" makes apply() store and send 4,
  // although the entry stands at index 2.
  fill(frequency_, {{tr("1"), 1}, {tr("1/2"), 2}, {tr("1/4"), 4}, {tr("1/8"), 8}},
       read_.frequencyRatio);
  fill(rotation_, {{"XZY", 0}, {"YXZ", 1}, {"XYZ", 2}, {"YZX", 3}, {"ZXY", 4}, {"ZYX", 5}},
       read_.rotationOrder);
  displacement_->setChecked(read_.displacement);
  reference_->setChecked(read_.reference);
  // "BVH local" comes before "BVH global".
  fill(quaternion_,
       {{tr("Sensor global"), 0},
        {tr("Bone global"), 1},
        {tr("Bone local"), 2},
        {tr("BVH local"), 4},
        {tr("BVH global"), 3}},
       read_.quaternionType);
  fill(acceleration_, {{tr("Sensor local"), 0}, {tr("Sensor global"), 1}}, read_.accelerationType);
  fill(gyro_, {{tr("Sensor local"), 0}, {tr("Sensor global"), 1}}, read_.gyroType);
}

QString SettingsOutputFormat::title() { return tr("Output Format"); }

// Handles each setting on its own, so one edit does not resend the others, except for the pair
// that forms the BVH format. It has no failing path and always returns true.
bool SettingsOutputFormat::apply() {
  VTSettings& store = settingsStore();
  HostBackend& output = backend();

  const int ratio = currentValue(frequency_);
  if (ratio != read_.frequencyRatio) {
    store.setValue(kFreqKey, ratio);
    output.setDataOutputFrequencyRatio(ratio);
    // The snapshot must follow what was sent. After a change from 1 to 1/4 it holds 4, so going
    // back to 1 is again seen as a difference.
    read_.frequencyRatio = ratio;
  }

  // The rotation order and the displacement form one format: a change of either stores both.
  const int rotation = currentValue(rotation_);
  const bool displacement = displacement_->isChecked();
  if (rotation != read_.rotationOrder || displacement != read_.displacement) {
    store.setValue(kRotationKey, rotation);
    store.setValue(kDisplacementKey, displacement);
    // The backend takes both parts in one call, displacement first. A bool and an int convert into
    // each other silently, so swapped arguments would still compile.
    output.setBvhDataFormat(displacement, rotation);
    read_.rotationOrder = rotation;
    read_.displacement = displacement;
  }

  const bool reference = reference_->isChecked();
  if (reference != read_.reference) {
    store.setValue(kReferenceKey, reference);
    output.setBvhDataWithReference(reference);
    read_.reference = reference;
  }

  const int acceleration = currentValue(acceleration_);
  if (acceleration != read_.accelerationType) {
    output.setCalculatedAccelerationDataType(acceleration);
    store.setValue(kAccelerationKey, acceleration);
    read_.accelerationType = acceleration;
  }

  const int gyro = currentValue(gyro_);
  if (gyro != read_.gyroType) {
    output.setCalculatedGyroDataType(gyro);
    store.setValue(kGyroKey, gyro);
    read_.gyroType = gyro;
  }

  // This is the carried value, so "BVH global", last in the list at index 4, gives 3.
  const int quaternion = currentValue(quaternion_);
  if (quaternion != read_.quaternionType) {
    output.setCalculatedQuaternionDataType(quaternion);
    store.setValue(kQuaternionKey, quaternion);
    read_.quaternionType = quaternion;
  }
  return true;
}
