/*
 * Keeps the known languages, their translators and the current choice. Languages go by display
 * name in languages_, which leads to a code, and the code leads to the translator. initialize()
 * chooses the starting language, installs its translator if there is one and stores the code in
 * the settings.
 */
#include "host/language_manager.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "tlbase/vt_settings.h"

namespace {

const char kEnglish[] = "English UnitedStates";

}  // namespace

LanguageManager::LanguageManager(QObject* parent) : QObject(parent) {}

// The translators belong to this object; Qt takes an installed one out of the application as it is
// destroyed.
LanguageManager::~LanguageManager() { qDeleteAll(translators_); }

void LanguageManager::initialize() {
  languages_.insert(kEnglish, "en_us");
  // The operating system's locale is not consulted: the program starts in its source language.
  const QString code = QLocale("en_us").name().toLower();
  QString candidate = displayNameForCode(code);
  if (!languages_.contains(candidate)) {
    candidate = languages_.contains(kEnglish) ? QString(kEnglish) : languages_.firstKey();
  }
  if (!languages_.contains(candidate)) return;
  // Has to come before current_ changes, because uninstallTranslator finds the old translator
  // through it.
  if (!current_.isEmpty()) uninstallTranslator();
  // A language without a translator is valid: the source texts are then shown as they are.
  if (QTranslator* translator = translators_.value(languages_.value(candidate))) {
    QCoreApplication::installTranslator(translator);
  }
  current_ = candidate;
  saveCurrentLanguage();
}

QString LanguageManager::currentLanguageCode() const { return languages_.value(current_); }

QString LanguageManager::peerLanguage() { return peerLanguages_[current_]; }

void LanguageManager::uninstallTranslator() {
  if (current_.isEmpty()) return;
  if (QTranslator* translator = translators_.value(languages_.value(current_))) {
    QCoreApplication::removeTranslator(translator);
  }
}

void LanguageManager::saveCurrentLanguage() {
  if (VTSettings* settings = VTSettings::application()) {
    settings->setValue("UserTrack/Languagecurrentlang", currentLanguageCode());
  }
}

QString LanguageManager::displayNameForCode(const QString& code) const {
  if (const QTranslator* translator = translators_.value(code)) {
    // A translator names its own language by translating the English name; an empty answer falls
    // back to English.
    const QString name = translator->translate("LanguageManager", kEnglish);
    if (!name.isEmpty()) return name;
  }
  return kEnglish;
}
