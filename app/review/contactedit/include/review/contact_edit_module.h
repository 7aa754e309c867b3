// The contact editor's module: creates the contact-editing widget, hands it to the UI manager
// (the play controller panel shows it above its transport row), registers the editor's ten
// shortcuts on it and retranslates it when the language changes. It docks nothing of its own, and
// it comes first in the module table so that the widget exists when the panel is built. GUI
// thread only.
#pragma once

#include <QString>

#include "tlcore/solver/solver_peers.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"

class ContactEdit;

class ContactEditModule : public tlsdk::IModule, public tlsdk::TLApplication::IDelegate {
 public:
  // The peers name the solver layer's objects; the process-wide ones by default.
  explicit ContactEditModule(const tlcore::solver::SolverPeers& peers = {});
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
  tlcore::solver::SolverPeers peers_;
  ContactEdit* widget_ = nullptr;  // owned
};
