/*
 * Shows a model with the sensor-bearing bones made visible and asks whether to reconnect or
 * continue. ExecForActor collects the bone index of each sensor of the actor's equipment, reveals
 * the matching nodes and runs the dialog modally. The two button slots only set answer_ and close,
 * so the return value is read from answer_ once the modal run ends: 0 for reconnect, 1 for
 * continue.
 */
#include "capture/mode_match_hint_dlg.h"

#include <QPushButton>

#include <algorithm>

#include "modelview/bone_node.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

ModeMatchHintModelView::ModeMatchHintModelView(QWidget* parent) : ModelView(parent) {}

// Bone nodes are hidden as they are registered, so ShowSensorNodes only has to reveal those with a
// sensor.
void ModeMatchHintModelView::registerNode(NodeBase* node) {
  if (node->inherits(QStringLiteral("BoneNode"))) {
    static_cast<BoneNode*>(node)->setLevel(3);
    node->setVisible(false);
  }
  ModelView::registerNode(node);
}

namespace {

QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& text,
                        const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(objectName));
  button->setGeometry(geometry);
  button->setMinimumHeight(25);
  return button;
}

QString languageCode() {
  tlsdk::TLApplication* application = tlsdk::TLApplication::instance();
  return application ? application->currentLanguageCode() : QString();
}

}  // namespace

ModeMatchHintDlg::ModeMatchHintDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ModeMatchHintDlg"));
  setFixedSize(1043, 690);
  setWindowTitle(tr("Mode Hint"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  container_ = new QWidget(this);
  container_->setObjectName(QStringLiteral("modeViewContainer"));
  container_->setGeometry(20, 20, 1000, 600);
  reconnectButton_ = makeButton(this, "bthReconnect", tr("Reconnect"), QRect(840, 651, 80, 25));
  continueButton_ = makeButton(this, "btnContinue", tr("Continue"), QRect(937, 651, 80, 25));
  // Binds the on_<objectName>_clicked slots by object name, so both buttons must exist and be
  // named before this call, and a renamed button loses its slot without a compile error.
  QMetaObject::connectSlotsByName(this);

  modelView_ = new ModeMatchHintModelView(container_);
  modelView_->setGeometry(QRect(QPoint(0, 0), container_->size()));
  modelView_->loadModelTemplate(
      languageCode() == QLatin1String("zh_cn")
          ? QStringLiteral("://resource/modeltemplate/ModeMatchHintModel_zh_cn.xml")
          : QStringLiteral("://resource/modeltemplate/ModeMatchHintModel.xml"));
}

int ModeMatchHintDlg::ExecForActor(tlcore::DeviceActor* actor) {
  std::vector<int> bones;
  tlcore::EquipmentExt* extension = actor ? actor->GetEquipmentExt() : nullptr;
  tlcore::comm::Equipment* equipment = extension ? extension->GetEquipment() : nullptr;
  tlcore::solver::ActorSolver* solver = actor ? actor->GetActorSolver() : nullptr;
  if (equipment && solver) {
    for (std::uint8_t sensorId : equipment->GetSensorIds()) {
      bones.push_back(solver->GetBoneIndexBySensorId(sensorId, actor));
    }
  }
  // Preset before the dialog runs, so closing it without pressing a button counts as Continue.
  answer_ = 1;
  ShowSensorNodes(bones);
  tlsdk::TLApplication* application = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = application ? application->uiManager() : nullptr;
  if (ui) {
    ui->execModal(*this);
  } else {
    exec();
  }
  return answer_;
}

void ModeMatchHintDlg::ShowSensorNodes(const std::vector<int>& bones) {
  for (BoneNode* node : modelView_->boneNodes()) {
    // Maps a node id to a zero-based bone index: ids 3 and 203 both give bone 2, since 203 % 200 -
    // 1 = 2.
    const int bone = node->id() % 200 - 1;
    if (std::find(bones.begin(), bones.end(), bone) != bones.end()) node->setVisible(true);
  }
}

void ModeMatchHintDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The view is created at the end of the constructor; the container keeps its size, so the view
  // is refitted to that.
  if (modelView_) modelView_->setGeometry(QRect(QPoint(0, 0), container_->size()));
}

void ModeMatchHintDlg::on_bthReconnect_clicked() {
  answer_ = 0;
  close();
}

void ModeMatchHintDlg::on_btnContinue_clicked() {
  answer_ = 1;
  close();
}
