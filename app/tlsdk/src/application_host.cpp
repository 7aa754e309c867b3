#include "tlsdk/application_host.h"

#include <QDialog>

namespace tlsdk {

int IApplicationHost::execModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace tlsdk
