/*
 * Stores module settings as typed values in a QSettings object, with the keys kept under one
 * common group. Setters and getters build the stored key with the same function, so a value
 * written under a key is found again under it. Getters report through their return value whether a
 * value was there, and leave the output untouched when the key is missing, so a caller can fill in
 * a default first.
 */
#include "tlsdk/tl_settings.h"

#include <QSettings>
#include <QStringList>

namespace tlsdk {
namespace internal {

class TLSettingsPrivate : public TLDPtr {
 public:
  TLSettingsPrivate(TLSettings* q, QSettings* store) : q(q), store(store) {}

  // The key "width" is stored as "Modules/width", which keeps it apart from settings outside that
  // group in the same store.
  static QString storedKey(const QString& key) { return "Modules/" + key; }

  TLSettings* q;
  // Borrowed: it is not deleted here and must outlive this object.
  QSettings* store;
};

}  // namespace internal

using internal::TLSettingsPrivate;

TLSettings::TLSettings(QSettings* store) : TLQPtr(new internal::TLSettingsPrivate(this, store)) {}

void TLSettings::setString(const QString& key, const QString& value) {
  auto* d = d_func<TLSettingsPrivate>();
  d->store->setValue(d->storedKey(key), value);
}

void TLSettings::setInt(const QString& key, int value) {
  auto* d = d_func<TLSettingsPrivate>();
  d->store->setValue(d->storedKey(key), value);
}

void TLSettings::setStringList(const QString& key, const std::list<QString>& values) {
  auto* d = d_func<TLSettingsPrivate>();
  d->store->setValue(d->storedKey(key), QStringList(values.begin(), values.end()));
}

void TLSettings::setBool(const QString& key, bool value) {
  auto* d = d_func<TLSettingsPrivate>();
  d->store->setValue(d->storedKey(key), value);
}

bool TLSettings::getString(const QString& key, QString* out) {
  auto* d = d_func<TLSettingsPrivate>();
  if (!d->store->contains(d->storedKey(key))) return false;
  *out = d->store->value(d->storedKey(key)).toString();
  return true;
}

bool TLSettings::getInt(const QString& key, int* out) {
  auto* d = d_func<TLSettingsPrivate>();
  if (!d->store->contains(d->storedKey(key))) return false;
  bool converted = false;
  *out = d->store->value(d->storedKey(key)).toInt(&converted);
  // A present value that does not read as an integer gives false too, but by then the output has
  // been set to 0.
  return converted;
}

bool TLSettings::getStringList(const QString& key, std::list<QString>* out) {
  auto* d = d_func<TLSettingsPrivate>();
  if (!d->store->contains(d->storedKey(key))) return false;
  const QStringList values = d->store->value(d->storedKey(key)).toStringList();
  // Replaces what the caller's list held; an empty stored list leaves it empty and still returns
  // true.
  out->assign(values.begin(), values.end());
  return true;
}

bool TLSettings::getBool(const QString& key, bool* out) {
  auto* d = d_func<TLSettingsPrivate>();
  if (!d->store->contains(d->storedKey(key))) return false;
  *out = d->store->value(d->storedKey(key)).toBool();
  return true;
}

}  // namespace tlsdk
