// A module's dialog reaches the GUI manager's modal runner through the UI manager, and the
// facade reports the language manager's code.
#include <QDialog>

#include <gtest/gtest.h>

#include "host_frame.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {

using hosttest::HostFrame;

TEST(ModuleDialogs, RunThroughTheGuiManagersModalRunner) {
  HostFrame frame;
  QDialog* driven = nullptr;
  frame.drive([&driven](QDialog& dialog) {
    driven = &dialog;
    return 7;
  });
  QDialog dialog;
  dialog.setWindowTitle("Candidate sensors");
  tlsdk::TLUIManager ui;
  EXPECT_EQ(ui.execModal(dialog), 7);
  EXPECT_EQ(driven, &dialog);
  ASSERT_EQ(frame.boxes().size(), 1u);
  EXPECT_EQ(frame.boxes()[0].title, "Candidate sensors");
}

TEST(ModuleDialogs, TheFacadeKnowsTheLanguageCode) {
  HostFrame frame;
  EXPECT_EQ(tlsdk::TLApplication::instance()->currentLanguageCode(), "en_us");
}

}  // namespace
