/*
 * Creates the contact editor widget, publishes it through the UI manager and binds a table of
 * shortcuts to it. A shortcut calls the widget directly, without going through the module. The
 * module owns the widget from initialize to uninitialize, and widget_ is null outside that span.
 */
#include "review/contact_edit_module.h"

#include <QCoreApplication>

#include "review/contact_edit.h"
#include "tlsdk/ui_manager.h"

namespace ts = tlcore::solver;

namespace {

// The editor's shortcuts, in the order they are registered: a key toggles one point's contact at
// the current frame, the same key with Shift returns it to the solver's decision.
struct ContactShortcut {
  // A Qt key code, combined with the Shift modifier for the reset entries.
  int key;
  ts::ContactEditor::EContactJoint joint;
  bool reset;
  // The untranslated source text, which also serves as the lookup key for its translation.
  const char* description;
};

constexpr ContactShortcut kShortcuts[] = {
    {Qt::Key_Q, ts::ContactEditor::kLeftFoot, false,
     QT_TRANSLATE_NOOP("ContactEditModule", "Left foot contact/uncontact")},
    {Qt::SHIFT | Qt::Key_Q, ts::ContactEditor::kLeftFoot, true,
     QT_TRANSLATE_NOOP("ContactEditModule", "Left foot default")},
    {Qt::Key_W, ts::ContactEditor::kRightFoot, false,
     QT_TRANSLATE_NOOP("ContactEditModule", "Right foot contact/uncontact")},
    {Qt::SHIFT | Qt::Key_W, ts::ContactEditor::kRightFoot, true,
     QT_TRANSLATE_NOOP("ContactEditModule", "Right foot default")},
    {Qt::Key_R, ts::ContactEditor::kLeftHand, false,
     QT_TRANSLATE_NOOP("ContactEditModule", "Left hand contact/uncontact")},
    {Qt::SHIFT | Qt::Key_R, ts::ContactEditor::kLeftHand, true,
     QT_TRANSLATE_NOOP("ContactEditModule", "Left hand default")},
    {Qt::Key_T, ts::ContactEditor::kRightHand, false,
     QT_TRANSLATE_NOOP("ContactEditModule", "Right hand contact/uncontact")},
    {Qt::SHIFT | Qt::Key_T, ts::ContactEditor::kRightHand, true,
     QT_TRANSLATE_NOOP("ContactEditModule", "Right hand default")},
    {Qt::Key_E, ts::ContactEditor::kHips, false,
     QT_TRANSLATE_NOOP("ContactEditModule", "Hip contact/uncontact")},
    {Qt::SHIFT | Qt::Key_E, ts::ContactEditor::kHips, true,
     QT_TRANSLATE_NOOP("ContactEditModule", "Hip default")},
};

}  // namespace

ContactEditModule::ContactEditModule()
    : ContactEditModule(ts::PlayController::GetInstance(), ts::ActorsManager::GetInstance(),
                        ts::ActorSolver::GetInstance()) {}

ContactEditModule::ContactEditModule(ts::PlayController* controller, ts::ActorsManager* actors,
                                     ts::ActorSolver* solver)
    : controller_(controller), actors_(actors), solver_(solver) {}

// Covers a module destroyed without uninitialize; after uninitialize the pointer is null and the
// delete does nothing.
ContactEditModule::~ContactEditModule() { delete widget_; }

bool ContactEditModule::initialize(tlsdk::TLApplication* app) {
  widget_ = new ContactEdit(nullptr, controller_, actors_, solver_);
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui != nullptr) ui->setContactEditWidget(widget_);
  if (app != nullptr) app->addDelegate(this);
  // Stays disabled until ContactEdit::onFileOpened enables it for a raw file.
  widget_->setEnabled(false);
  // Without a UI manager there is nowhere to register shortcuts, which does not count as a
  // failure.
  if (ui == nullptr) return true;
  ContactEdit* widget = widget_;
  for (const ContactShortcut& shortcut : kShortcuts) {
    const ts::ContactEditor::EContactJoint joint = shortcut.joint;
    // The two lambdas have different types, so each is wrapped in std::function to give the
    // conditional one common type.
    std::function<void()> callback =
        shortcut.reset
            ? std::function<void()>([widget, joint] { widget->resetCurrentFrame(joint); })
            : std::function<void()>([widget, joint] { widget->toggleCurrentFrame(joint); });
    const char* description = shortcut.description;
    ui->registerShortcut(tlsdk::Shortcut(
        std::move(callback), widget,
        [description] { return QCoreApplication::translate("ContactEditModule", description); },
        shortcut.key));
  }
  return true;
}

void ContactEditModule::uninitialize() {
  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) {
    app->removeDelegate(this);
    // The UI manager must let go of the widget before it is deleted below, or it would hand out a
    // dangling pointer.
    if (tlsdk::TLUIManager* ui = app->uiManager()) ui->setContactEditWidget(nullptr);
  }
  delete widget_;
  // Keeps the destructor from deleting the widget again and onLanguageChanged from using it.
  widget_ = nullptr;
}

// Requires a module created with new; nothing may touch it afterwards.
void ContactEditModule::release() { delete this; }

void ContactEditModule::onLanguageChanged() {
  // The widget is null before initialize and after uninitialize.
  if (widget_ != nullptr) widget_->retranslateUi();
}
