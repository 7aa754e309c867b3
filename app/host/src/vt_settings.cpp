/*
 * Gives typed reads over the current user's native settings store. application() hands out the
 * instance held by the application object, or null when there is no such object, so callers must
 * check it.
 */
#include "host/vt_settings.h"

#include "host/tellur_application.h"

VTSettings::VTSettings(QObject* parent)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, tr("Orvane"),
                tr("Tellur Kinode Pro"), parent) {}

VTSettings* VTSettings::application() {
  TellurApplication* app = TellurApplication::instance();
  return app ? app->settings() : nullptr;
}

bool VTSettings::boolValue(const char* key, bool defaultValue) const {
  return value(key, defaultValue).toBool();
}

// value() covers only a missing key; the ok flag also covers a stored value that is no number.
// Stored "abc" with default 7 gives 7, stored "12" gives 12.
int VTSettings::intValue(const char* key, int defaultValue) const {
  bool ok = false;
  const int result = value(key, defaultValue).toInt(&ok);
  return ok ? result : defaultValue;
}

unsigned VTSettings::uintValue(const char* key, unsigned defaultValue) const {
  bool ok = false;
  const unsigned result = value(key, defaultValue).toUInt(&ok);
  return ok ? result : defaultValue;
}

QString VTSettings::stringValue(const char* key, const QString& defaultValue) const {
  return value(key, defaultValue).toString();
}
