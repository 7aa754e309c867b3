// The persistent key/value store the framework hands to modules. Every value lives in the
// application's settings store under "Modules/" + the module's key; the store keeps nothing itself.
// There are no defaults here: a getter overwrites its output only when the key exists.
#pragma once

#include <QString>

#include <list>

#include "tlsdk/tl_ptr.h"

class QSettings;

namespace tlsdk {

class TLSettings : public TLQPtr {
 public:
  // The application's settings store, which outlives this object.
  explicit TLSettings(QSettings* store);

  void setString(const QString& key, const QString& value);
  void setInt(const QString& key, int value);
  void setStringList(const QString& key, const std::list<QString>& values);
  void setBool(const QString& key, bool value);

  // false, and *out untouched, when the key is absent.
  bool getString(const QString& key, QString* out);
  // 0 and false when the stored value is not an integer.
  bool getInt(const QString& key, int* out);
  bool getStringList(const QString& key, std::list<QString>* out);
  bool getBool(const QString& key, bool* out);
};

}  // namespace tlsdk
