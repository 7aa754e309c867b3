#include "host/file_version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <elf.h>

#include <cstring>

namespace {

// A version block: this magic, then key\0value\0 pairs up to an empty key. A key is a query path
// as a version resource knows it: "\VarFileInfo\Translation" with its value a list of
// "llllcccc" (language and code page, hexadecimal), and "\StringFileInfo\llllcccc\<Key>".
const char kBlockMagic[] = "TKVERSION1";
const char kSectionName[] = ".tk_version";
constexpr qint64 kMaxBlockSize = 64 * 1024;

// Reads size bytes at offset, or nothing when the file is shorter.
QByteArray readAt(QFile& file, qint64 offset, qint64 size) {
  if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset) return {};
  if (!file.seek(offset)) return {};
  QByteArray bytes = file.read(size);
  return bytes.size() == size ? bytes : QByteArray();
}

// The named section of a 32- or 64-bit little-endian ELF file; every offset is checked against the
// file before it is followed.
template <class Ehdr, class Shdr>
QByteArray elfSection(QFile& file, const char* wanted) {
  const QByteArray header = readAt(file, 0, sizeof(Ehdr));
  if (header.isEmpty()) return {};
  Ehdr ehdr;
  std::memcpy(&ehdr, header.constData(), sizeof ehdr);
  if (ehdr.e_shentsize != sizeof(Shdr) || ehdr.e_shnum == 0 || ehdr.e_shstrndx >= ehdr.e_shnum) {
    return {};
  }
  const QByteArray table =
      readAt(file, static_cast<qint64>(ehdr.e_shoff), qint64{ehdr.e_shnum} * sizeof(Shdr));
  if (table.isEmpty()) return {};
  const auto section = [&table](int index) {
    Shdr shdr;
    std::memcpy(&shdr, table.constData() + index * sizeof(Shdr), sizeof shdr);
    return shdr;
  };
  const Shdr names = section(ehdr.e_shstrndx);
  const QByteArray nameTable =
      readAt(file, static_cast<qint64>(names.sh_offset), static_cast<qint64>(names.sh_size));
  for (int i = 0; i < ehdr.e_shnum; ++i) {
    const Shdr shdr = section(i);
    if (shdr.sh_name >= static_cast<quint64>(nameTable.size())) continue;
    if (std::strcmp(nameTable.constData() + shdr.sh_name, wanted) != 0) continue;
    if (shdr.sh_type == SHT_NOBITS || shdr.sh_size > static_cast<quint64>(kMaxBlockSize)) return {};
    return readAt(file, static_cast<qint64>(shdr.sh_offset), static_cast<qint64>(shdr.sh_size));
  }
  return {};
}

QString pairName(uint32_t language, uint32_t codePage) {
  return QString("%1%2").arg(language, 4, 16, QChar('0')).arg(codePage, 4, 16, QChar('0'));
}

}  // namespace

EmbeddedFileVersion::EmbeddedFileVersion(uint16_t userLanguage) : userLanguage_(userLanguage) {}

QByteArray EmbeddedFileVersion::readBlock(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray ident = readAt(file, 0, EI_NIDENT);
  if (ident.startsWith(kBlockMagic)) {
    return file.size() <= kMaxBlockSize ? readAt(file, 0, file.size()) : QByteArray();
  }
  if (ident.size() != EI_NIDENT || !ident.startsWith(ELFMAG) || ident[EI_DATA] != ELFDATA2LSB) {
    return {};
  }
  if (ident[EI_CLASS] == ELFCLASS64) return elfSection<Elf64_Ehdr, Elf64_Shdr>(file, kSectionName);
  if (ident[EI_CLASS] == ELFCLASS32) return elfSection<Elf32_Ehdr, Elf32_Shdr>(file, kSectionName);
  return {};
}

bool EmbeddedFileVersion::open(const QString& path) {
  if (opened_) return true;
  return openBlock(readBlock(path));
}

bool EmbeddedFileVersion::openBlock(const QByteArray& block) {
  if (opened_) return true;
  if (!block.startsWith(kBlockMagic)) return false;
  VersionData data;
  // The pairs follow the magic's terminating null; a key without its value ends the block.
  int at = static_cast<int>(sizeof kBlockMagic);
  while (at < block.size()) {
    const int keyEnd = block.indexOf('\0', at);
    if (keyEnd <= at) break;
    const int valueEnd = block.indexOf('\0', keyEnd + 1);
    if (valueEnd < 0) break;
    data.entries.insert(QString::fromUtf8(block.mid(at, keyEnd - at)),
                        QString::fromUtf8(block.mid(keyEnd + 1, valueEnd - keyEnd - 1)));
    at = valueEnd + 1;
  }
  const QString translations = data.entries.value("\\VarFileInfo\\Translation");
  const QString first = translations.section(' ', 0, 0, QString::SectionSkipEmpty);
  bool ok = false;
  const uint32_t entry = first.toUInt(&ok, 16);
  if (!ok || first.size() != 8) return false;
  data.language = entry >> 16;
  data.codePage = entry & 0xFFFF;
  data_ = std::move(data);
  opened_ = true;
  return true;
}

QString EmbeddedFileVersion::value(const QString& key) const {
  if (!opened_) return QString();
  const uint32_t pairs[4][2] = {{data_.language, data_.codePage},
                                {userLanguage_, data_.codePage},
                                {data_.language, 1252},
                                {userLanguage_, 1252}};
  for (const auto& pair : pairs) {
    const QString path = "\\StringFileInfo\\" + pairName(pair[0], pair[1]) + "\\" + key;
    const auto found = data_.entries.constFind(path);
    if (found != data_.entries.constEnd()) return found.value();
  }
  return QString();
}

// The Windows language id of the system locale, for the languages the program may meet; English
// (United States) for any other.
uint16_t EmbeddedFileVersion::systemLanguageId() {
  static const struct {
    const char* locale;
    uint16_t id;
  } kIds[] = {{"en_US", 0x0409}, {"en_GB", 0x0809}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
              {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"de_DE", 0x0407}, {"fr_FR", 0x040C},
              {"es_ES", 0x0C0A}, {"it_IT", 0x0410}, {"ru_RU", 0x0419}, {"pt_BR", 0x0416}};
  const QString name = QLocale::system().name();
  for (const auto& known : kIds) {
    if (name == known.locale) return known.id;
  }
  return 0x0409;
}

FileVersion* loadFileVersion(int kind) {
  if (kind != 1) return nullptr;
  const QFileInfo program(QCoreApplication::applicationFilePath());
  if (!program.exists()) return nullptr;
  auto* version = new EmbeddedFileVersion();
  if (!version->open(program.absoluteFilePath())) {
    delete version;
    return nullptr;
  }
  return version;
}
