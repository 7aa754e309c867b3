// The application's settings store: native format, user scope, organisation "Orvane" and
// application "Tellur Kinode Pro" (on Linux an INI file under the user's configuration folder),
// with typed readers that fall back to the given default.
#pragma once

#include <QSettings>

class VTSettings : public QSettings {
  Q_OBJECT

 public:
  explicit VTSettings(QObject* parent = nullptr);

  // The application object's store; null before it exists or outside the application.
  static VTSettings* application();
  // Made by the application object when it creates its store; the store stays named until it is
  // deleted.
  static void setApplication(VTSettings* store);

  bool boolValue(const char* key, bool defaultValue) const;
  // The default when the stored value does not convert.
  int intValue(const char* key, int defaultValue) const;
  unsigned uintValue(const char* key, unsigned defaultValue) const;
  QString stringValue(const char* key, const QString& defaultValue) const;
};
