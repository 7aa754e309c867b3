#include "capture/vt_motion_capture_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "capture/q_tool_bar_ex.h"
#include "host/language_manager.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"

VTMotionCaptureForm::VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
  formLayout_ = new QVBoxLayout(this);
  formLayout_->setContentsMargins(0, 0, 0, 0);
  formLayout_->setSpacing(0);
  auto* content = new QWidget(this);
  contentLayout_ = new QHBoxLayout(content);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);

  toolBar_ = new QToolBarEx(QString(), content);
  toolBar_->setObjectName("MotionCaptureToolBar");
  toolBar_->setIconSize(QSize(32, 32));
  toolBar_->setOrientation(Qt::Vertical);
  toolBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  textFunctions_.push_back([this] { toolBar_->setWindowTitle(tr("&Motion Capture Toolbar")); });
  contentLayout_->addWidget(toolBar_);
  formLayout_->addWidget(content);

  OnTranslate();
  TellurApplication* app = TellurApplication::instance();
  if (app && app->languageManager()) {
    connect(app->languageManager(), &LanguageManager::LanguageChanged, this,
            &VTMotionCaptureForm::OnTranslate);
  }
}

QToolBar* VTMotionCaptureForm::captureToolBar() const { return toolBar_; }

void VTMotionCaptureForm::SetSceneToolBar(QToolBar* toolBar) {
  sceneToolBar_ = toolBar;
  formLayout_->insertWidget(0, toolBar);
}

void VTMotionCaptureForm::InsertCentralWidget(QWidget* widget) {
  contentLayout_->insertWidget(0, widget);
}

// A recording needs a device actor. Past that check the recording is the solver layer's raw
// export, which this form starts once that layer is attached; until then nothing starts.
bool VTMotionCaptureForm::BeginRecord(const QString&) {
  TellurApplication* app = TellurApplication::instance();
  if (app && !app->backend()->hasDeviceActor() && app->guiManager()) {
    app->guiManager()->messageBox(tr("There is no device connecting."), 2);
  }
  return false;
}

// Ends only a recording that BeginRecord started.
void VTMotionCaptureForm::EndRecord() {}

void VTMotionCaptureForm::OnTranslate() {
  for (const auto& setText : textFunctions_) setText();
}
