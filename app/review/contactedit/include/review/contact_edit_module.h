// The contact editor's module: creates the contact-editing widget, hands it to the UI manager
// (the play controller panel shows it above its transport row), registers the editor's ten
// shortcuts on it and retranslates it when the language changes. It docks nothing of its own, and
// it comes first in the module table so that the widget exists when the panel is built. GUI
// thread only.
#pragma once

#include <QString>

#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"

class ContactEdit;
namespace tlcore {
namespace solver {
class ActorSolver;
class ActorsManager;
class PlayController;
}  // namespace solver
}  // namespace tlcore

class ContactEditModule : public tlsdk::IModule, public tlsdk::TLApplication::IDelegate {
 public:
  // Over the process-wide play controller, actors manager and actor solver.
  ContactEditModule();
  // Over these, which must outlive the module.
  ContactEditModule(tlcore::solver::PlayController* controller,
                    tlcore::solver::ActorsManager* actors, tlcore::solver::ActorSolver* solver);
  ~ContactEditModule() override;

  // Always true.
  bool initialize(tlsdk::TLApplication* app) override;
  // Takes the widget back from the UI manager and deletes it.
  void uninitialize() override;
  // Deletes the module.
  void release() override;

  void onLanguageChanged() override;

  ContactEdit* widget() const { return widget_; }

 private:
  tlcore::solver::PlayController* controller_;
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::ActorSolver* solver_;
  ContactEdit* widget_ = nullptr;  // owned
};
