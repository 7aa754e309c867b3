// Reading the version block that the build puts into each program and library: a translation
// entry (language and code page) and string tables of nine keys, looked up for up to four
// (language, code page) pairs in a fixed order.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>

class FileVersion {
 public:
  virtual QString companyName() = 0;
  virtual QString productName() = 0;
  virtual QString internalName() = 0;
  virtual QString productVersion() = 0;
  virtual QString originalFileName() = 0;
  virtual QString fileDescription() = 0;
  virtual QString fileVersion() = 0;
  virtual QString legalCopyright() = 0;
  virtual QString lastChange() = 0;
  virtual ~FileVersion() = default;
};

// Reads the block from an ELF program or library (the section ".tk_version") or from a file that
// holds a block alone (written beside a program). A value is taken from the first string table of
// (block language, block code page), (user language, block code page), (block language, 1252),
// (user language, 1252) that holds the key.
class EmbeddedFileVersion : public FileVersion {
 public:
  // The user's default language as a Windows language id; the system locale's when not given.
  explicit EmbeddedFileVersion(uint16_t userLanguage = systemLanguageId());

  // Reads the file's block; true when it has one with a translation entry. Once a block is held,
  // true at once without reading again.
  bool open(const QString& path);
  // The same for a block already in memory.
  bool openBlock(const QByteArray& block);

  QString companyName() override { return value("CompanyName"); }
  QString productName() override { return value("ProductName"); }
  QString internalName() override { return value("InternalName"); }
  QString productVersion() override { return value("ProductVersion"); }
  QString originalFileName() override { return value("OriginalFileName"); }
  QString fileDescription() override { return value("FileDescription"); }
  QString fileVersion() override { return value("FileVersion"); }
  QString legalCopyright() override { return value("LegalCopyright"); }
  QString lastChange() override { return value("LastChange"); }

  // The value of a key; empty when no tried pair answers.
  QString value(const QString& key) const;

  static uint16_t systemLanguageId();
  // The block of a file: the ELF section, or the whole file when it is a block itself; empty when
  // the file has none.
  static QByteArray readBlock(const QString& path);

 private:
  struct VersionData {
    uint32_t codePage = 0;
    uint32_t language = 0;
    QMap<QString, QString> entries;  // query path -> value
  };

  uint16_t userLanguage_;
  bool opened_ = false;
  VersionData data_;
};

// The running program's version reader (kind 1), opened; null when the program carries no block.
// The caller deletes it.
FileVersion* loadFileVersion(int kind);
