// The module kit's UI manager as the device list and its dialogs use it: message boxes, status
// messages, the loading overlay, the searching hint and modal runs, each doing nothing (a dialog
// runs by itself) without a facade. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace tools {

inline tlsdk::TLUIManager* toolsUi() {
  tlsdk::TLApplication* application = tlsdk::TLApplication::instance();
  return application ? application->uiManager() : nullptr;
}

// Type 0 information, 2 warning, 3 error, with the default title.
inline int showToolsMessage(const QString& text, int type, QWidget* parent = nullptr) {
  tlsdk::TLUIManager* ui = toolsUi();
  return ui ? ui->showMessageBox(text, type, parent) : 0;
}

inline int execToolsModal(QDialog& dialog) {
  tlsdk::TLUIManager* ui = toolsUi();
  return ui ? ui->execModal(dialog) : dialog.exec();
}

}  // namespace tools
