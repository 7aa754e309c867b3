#include "host/settings_advanced.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include "host/tellur_application.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/host_backend.h"

namespace {

const char kLevelKey[] = "Settings/Advanced/contactOptLevel";
const char kFingerKey[] = "Settings/Advanced/fingerConstrain";
const char kGyroKey[] = "Settings/Advanced/gyroType";

constexpr int kHighestLevel = 10;

// A row at a fixed place of the page: a widget with a horizontal layout without margins.
QHBoxLayout* placedRow(QWidget* page, const char* widgetName, const QRect& place,
                       const char* layoutName) {
  auto* row = new QWidget(page);
  row->setObjectName(widgetName);
  row->setGeometry(place);
  auto* layout = new QHBoxLayout(row);
  layout->setObjectName(layoutName);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

}  // namespace

SettingsAdvanced::SettingsAdvanced()
    : SettingsAdvanced(TellurApplication::instance()->isExpertMode()) {}

SettingsAdvanced::SettingsAdvanced(bool expertMode) : expertMode_(expertMode) {
  buildForm();
  readSettings();
  setupControls();
}

void SettingsAdvanced::buildForm() {
  setObjectName("SettingsAdvanced");
  resize(488, 325);

  auto* box = new QGroupBox(tr("Contact Optimization Level"), this);
  box->setObjectName("groupBox");
  box->setGeometry(100, 60, 231, 81);
  auto* levelRow = new QHBoxLayout(box);
  levelRow->setObjectName("horizontalLayout_2");
  auto* levelLabel = new QLabel(tr("Level"), box);
  levelLabel->setObjectName("label");
  levelLabel->setMinimumWidth(60);
  optLevel_ = new QComboBox(box);
  optLevel_->setObjectName("optLevel");
  optLevel_->setMinimumWidth(60);
  levelRow->addWidget(levelLabel);
  levelRow->addWidget(optLevel_);
  levelRow->addItem(new QSpacerItem(20, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));

  QHBoxLayout* fingerRow =
      placedRow(this, "layoutWidget", QRect(110, 160, 211, 24), "horizontalLayout");
  fingerRow->setSpacing(0);
  fingerConstrain_ = new QCheckBox(tr(" More Finger DoFs "), fingerRow->parentWidget());
  fingerConstrain_->setObjectName("fingerConstrain");
  fingerRow->addWidget(fingerConstrain_);
  fingerRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

  QHBoxLayout* gyroRow =
      placedRow(this, "layoutWidget1", QRect(110, 210, 212, 26), "horizontalLayout_3");
  gyroLabel_ = new QLabel(tr("Gyro Mode:"), gyroRow->parentWidget());
  gyroLabel_->setObjectName("gyroLabel");
  gyroList_ = new QComboBox(gyroRow->parentWidget());
  gyroList_->setObjectName("gyroComBox");
  gyroList_->setMinimumWidth(100);
  gyroRow->addWidget(gyroLabel_);
  gyroRow->addWidget(gyroList_);
  gyroRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void SettingsAdvanced::readSettings() {
  const VTSettings& store = settingsStore();
  // Outside expert mode the fingers are always constrained, whatever is stored.
  fingerConstraint_ = expertMode_ ? store.boolValue(kFingerKey, true) : true;
  contactLevel_ = store.intValue(kLevelKey, 2);
  gyroType_ = store.intValue(kGyroKey, 2);
}

void SettingsAdvanced::setupControls() {
  for (int level = 0; level <= kHighestLevel; ++level) {
    optLevel_->addItem(QString::number(level), level);
  }
  optLevel_->setCurrentIndex(optLevel_->findData(contactLevel_));
  gyroList_->hide();
  gyroLabel_->hide();
  // The box offers more finger freedom: it is checked when the constraint is off.
  fingerConstrain_->setChecked(!fingerConstraint_);
  optLevel_->setEnabled(true);
  fingerConstrain_->setEnabled(expertMode_);
  fingerConstrain_->hide();
}

QString SettingsAdvanced::title() { return tr("Advanced"); }

bool SettingsAdvanced::apply() {
  VTSettings& store = settingsStore();
  HostBackend& solver = backend();
  const int level = optLevel_->currentData().toInt();  // 0 when nothing is selected
  const bool moreFingerFreedom = fingerConstrain_->isChecked();

  // The gyro row offers no gyro type: an empty list changes nothing. A list with entries stores
  // the chosen type when it changed, and the live hubs reconnect to take it.
  if (gyroList_->count() > 0) {
    const int gyro = gyroList_->currentData().toInt();
    if (gyro != gyroType_) {
      store.setValue(kGyroKey, gyro);
      gyroType_ = gyro;
      solver.reconnectHubActors();
    }
  }

  if (level != contactLevel_) {
    store.setValue(kLevelKey, level);
    contactLevel_ = level;
    solver.setFeetContactOptimizationLevel(level);
  }

  // Every apply, changed or not: the solver hears the constraint in expert mode only.
  const bool constraint = !moreFingerFreedom;
  if (expertMode_) solver.enableGameModeForFingers(constraint);
  store.setValue(kFingerKey, constraint);
  fingerConstraint_ = constraint;
  return true;
}
