// Decides the user-interface language: a table of the languages the program offers with their
// translators, the start-up selection, and the current language and its code. The program offers
// one language, "English UnitedStates" ("en_us"), and loads no translation catalogue.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QTranslator;

class LanguageManager : public QObject {
  Q_OBJECT

 public:
  explicit LanguageManager(QObject* parent = nullptr);
  ~LanguageManager() override;

  // Selects the start-up language, installs its translator and stores its code.
  void initialize();
  QString currentLanguage() const { return current_; }
  // The code of the current language; empty when it is not in the table.
  QString currentLanguageCode() const;
  // The language text given to companion programs; empty when none is stored.
  QString peerLanguage();
  void uninstallTranslator();
  // Writes the current language's code to "UserTrack/Languagecurrentlang".
  void saveCurrentLanguage();
  // The display name a code's translator gives "English UnitedStates"; that text without one.
  QString displayNameForCode(const QString& code) const;

  // The language the start selects from the table (display name -> code) for the candidate name:
  // the candidate when listed, else "English UnitedStates" when listed, else the first listed name
  // in the table's order; empty for an empty table.
  static QString startupLanguage(const QMap<QString, QString>& languages, const QString& candidate);

 signals:
  void LanguageChanged();

 private:
  QMap<QString, QString> languages_;         // display name -> code
  QMap<QString, QTranslator*> translators_;  // code -> translator, owned
  QMap<QString, QString> peerLanguages_;     // display name -> companion programs' text
  QString current_;
};
