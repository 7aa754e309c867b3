/*
 * Default bodies for two host calls: the dialog runs its own modal loop, and the key is dropped,
 * leaving a plain messageBox call.
 */
#include "tlsdk/application_host.h"

#include <QDialog>

namespace tlsdk {

int IApplicationHost::execModal(QDialog& dialog) { return dialog.exec(); }

int IApplicationHost::messageBoxWithDontShow(const QString& /*key*/, const QString& text, int type,
                                             QWidget* parent) {
  return messageBox(text, type, parent);
}

}  // namespace tlsdk
