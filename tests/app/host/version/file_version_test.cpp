/*
 * Checks how version information is found in a block of key and value strings, and in files that
 * carry one. The lookup tests build blocks in memory and feed them to openBlock, then ask the
 * getters; the file tests write small files or take built programs and libraries and go through
 * open. The block's translation gives the language and code page from which the string tables to
 * try are worked out.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <elf.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "host/file_version.h"

namespace {

// A version block as the build writes it: the magic, then key\0value\0 pairs, then an empty key.
QByteArray block(const std::vector<std::pair<QString, QString>>& pairs) {
  // The length 11 takes in the literal's terminating null after its ten characters. A pair a, b
  // then adds a, null, b, null.
  QByteArray bytes("TKVERSION1", 11);
  for (const auto& [key, value] : pairs) {
    bytes += key.toUtf8() + '\0' + value.toUtf8() + '\0';
  }
  return bytes + '\0';
}

QString table(const char* pair, const char* key) {
  return QString("\\StringFileInfo\\%1\\%2").arg(pair, key);
}

// Its value is eight hex digits, language then code page: 040904b0 is language 0409 and code page
// 04b0, which is 1200; 04e4 is 1252.
const QString kTranslation = "\\VarFileInfo\\Translation";

// Each block holds a single string table, so a case shows one step of the lookup alone: 080404e4
// with user language 0804 matches only at the fourth try, after 040904b0, 080404b0 and 040904e4.
struct LookupCase {
  const char* name;
  const char* translation;
  const char* tablePair;  // the only string table of the block
  uint16_t userLanguage;
  bool answers;
};

// Tried in order: (block language, block code page), (user language, block code page),
// (block language, 1252), (user language, 1252).
const LookupCase kLookupCases[] = {
    {"block pair", "040904b0", "040904b0", 0x0804, true},
    {"user language, block code page", "040904b0", "080404b0", 0x0804, true},
    {"block language, 1252", "040904b0", "040904e4", 0x0804, true},
    {"user language, 1252", "040904b0", "080404e4", 0x0804, true},
    {"another language", "040904b0", "041104b0", 0x0804, false},
    {"another code page", "040904b0", "040903a8", 0x0409, false},
};

TEST(FileVersionLookup, TriesTheFourPairsInOrder) {
  for (const LookupCase& c : kLookupCases) {
    EmbeddedFileVersion version(c.userLanguage);
    // Opening does not depend on a matching table: it succeeds in the last two cases as well,
    // where the getter then returns an empty string.
    ASSERT_TRUE(version.openBlock(
        block({{kTranslation, c.translation}, {table(c.tablePair, "ProductVersion"), "1.2.3.4"}})))
        << c.name;
    EXPECT_EQ(version.productVersion(), c.answers ? QString("1.2.3.4") : QString()) << c.name;
  }
}

TEST(FileVersionLookup, AnEarlierPairWins) {
  EmbeddedFileVersion version(0x0804);
  // The third choice is written ahead of the second, so the order of the tries decides and not the
  // position in the block; the first choice, 040904b0, is left out.
  ASSERT_TRUE(version.openBlock(block({{kTranslation, "040904b0"},
                                       {table("040904e4", "CompanyName"), "third"},
                                       {table("080404b0", "CompanyName"), "second"}})));
  EXPECT_EQ(version.companyName(), "second");
}

TEST(FileVersionLookup, EachGetterReadsItsKey) {
  const char* keys[] = {"CompanyName",    "ProductName",      "InternalName",
                        "ProductVersion", "OriginalFileName", "FileDescription",
                        "FileVersion",    "LegalCopyright",   "LastChange"};
  std::vector<std::pair<QString, QString>> pairs{{kTranslation, "040904b0"}};
  // Every value differs, so a getter that read another's key would show; keys and values must keep
  // the same order.
  for (const char* key : keys) pairs.emplace_back(table("040904b0", key), QString("v-") + key);
  EmbeddedFileVersion version;
  ASSERT_TRUE(version.openBlock(block(pairs)));
  FileVersion& reader = version;
  const QString values[] = {
      reader.companyName(),    reader.productName(),      reader.internalName(),
      reader.productVersion(), reader.originalFileName(), reader.fileDescription(),
      reader.fileVersion(),    reader.legalCopyright(),   reader.lastChange()};
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(values[i], QString("v-") + keys[i]);
}

TEST(FileVersionOpen, RefusesFilesWithoutABlock) {
  QTemporaryDir dir;
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
  };
  // An ELF header whose section table lies past the end of the file.
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  // Places three section headers at offset 1048576 in a file of 64 bytes, so they cannot be read,
  // while magic, class and byte order are valid.
  header.e_shoff = 1 << 20;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 1;
  // The block without a translation is refused although its table is one the lookup tests find; a
  // refused reader answers with an empty string.
  const QString files[] = {
      write("text.txt", "no version here"),
      write("empty.bin", ""),
      write("broken.so", QByteArray(reinterpret_cast<const char*>(&header), sizeof header)),
      write("no-translation.block", block({{table("040904b0", "ProductVersion"), "1"}})),
      dir.filePath("missing.so"),
  };
  for (const QString& path : files) {
    EmbeddedFileVersion version;
    EXPECT_FALSE(version.open(path)) << path.toStdString();
    EXPECT_EQ(version.productVersion(), QString());
  }
}

TEST(FileVersionOpen, ASecondOpenReadsNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("beside.version");
  const auto write = [&path](const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
  };
  write(block({{kTranslation, "040904b0"}, {table("040904b0", "FileVersion"), "1.0.0.1"}}));
  EmbeddedFileVersion version;
  ASSERT_TRUE(version.open(path));
  write(block({{kTranslation, "040904b0"}, {table("040904b0", "FileVersion"), "2.0.0.2"}}));
  EXPECT_TRUE(version.open(path));
  EXPECT_EQ(version.fileVersion(), "1.0.0.1");
  QFile::remove(path);
  EXPECT_TRUE(version.open(path));
}

// The build puts the CMake version into every program and library.
TEST(FileVersionOpen, ProgramsAndLibrariesCarryTheBuildVersion) {
  const struct {
    QString path;
    QString internalName;
  } files[] = {{TK_CKLIB_FILE, "CkLib"},
               {TK_STAGELET_FILE, "Stagelet"},
               {QCoreApplication::applicationFilePath(), "test_app_host_version"}};
  for (const auto& file : files) {
    EmbeddedFileVersion version;
    ASSERT_TRUE(version.open(file.path)) << file.path.toStdString();
    EXPECT_EQ(version.productVersion(), TK_PROJECT_VERSION);
    EXPECT_EQ(version.fileVersion(), TK_PROJECT_VERSION);
    EXPECT_EQ(version.internalName(), file.internalName);
    EXPECT_EQ(version.originalFileName(), QFileInfo(file.path).fileName());
    EXPECT_EQ(version.companyName(), "Orvane");
  }
  // The caller owns the returned object, hence the unique_ptr; an argument of 2 yields null.
  std::unique_ptr<FileVersion> program(loadFileVersion(1));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->productVersion(), TK_PROJECT_VERSION);
  EXPECT_EQ(loadFileVersion(2), nullptr);
}

}  // namespace
