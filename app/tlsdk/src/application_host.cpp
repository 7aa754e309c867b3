#include "tlsdk/application_host.h"

#include <QDialog>

namespace tlsdk {

int IApplicationHost::execModal(QDialog& dialog) { return dialog.exec(); }

void IApplicationHost::showLoading(QWidget* /*parent*/, int /*x*/, int /*y*/,
                                   bool /*disableParent*/) {}

}  // namespace tlsdk
