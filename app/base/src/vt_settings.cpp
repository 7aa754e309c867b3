/*
 * Reads typed values from a QSettings store and keeps one process-wide weak pointer to the
 * application's instance. setApplication does not take ownership, so application() gives null
 * again once that object is deleted.
 */
#include "tlbase/vt_settings.h"

#include <QPointer>

namespace {

// The application object's store; cleared by itself when the store goes. GUI thread only.
QPointer<VTSettings>& applicationStore() {
  static QPointer<VTSettings> store;
  return store;
}

}  // namespace

VTSettings::VTSettings(QObject* parent)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, tr("Orvane"),
                tr("Tellur Kinode Pro"), parent) {}

VTSettings* VTSettings::application() { return applicationStore(); }

void VTSettings::setApplication(VTSettings* store) { applicationStore() = store; }

// There is no conversion check here: stored text other than empty, 0 or false reads as true, so
// even "no" gives true.
bool VTSettings::boolValue(const char* key, bool defaultValue) const {
  return value(key, defaultValue).toBool();
}

int VTSettings::intValue(const char* key, int defaultValue) const {
  bool ok = false;
  const int result = value(key, defaultValue).toInt(&ok);
  return ok ? result : defaultValue;
}

// Stored text such as -1 does not convert to unsigned, so the default is returned.
unsigned VTSettings::uintValue(const char* key, unsigned defaultValue) const {
  bool ok = false;
  const unsigned result = value(key, defaultValue).toUInt(&ok);
  return ok ? result : defaultValue;
}

QString VTSettings::stringValue(const char* key, const QString& defaultValue) const {
  return value(key, defaultValue).toString();
}
