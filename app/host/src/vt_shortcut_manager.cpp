#include "host/vt_shortcut_manager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "tlbase/data_folders.h"
#include "tlbase/default_accelerators.h"

namespace {

const char kShortcutsFile[] = "shortcuts.xml";
const char kAcceleratorConfigFile[] = "acceleratorconfig.xml";
const char kShortcutsVersion[] = "1.0";

QKeySequence keyFromText(const QString& text) {
  return QKeySequence::fromString(text, QKeySequence::PortableText);
}

// An attribute read as a decimal number; a missing or non-numeric one reads as 0.
int numberAttribute(const QXmlStreamAttributes& attributes, const char* name) {
  return attributes.value(QLatin1String(name)).toInt(nullptr, 10);
}

}  // namespace

VTShortCutManager::VTShortCutManager(QObject* parent) : QObject(parent) {}

QString VTShortCutManager::shortcutsFilePath() {
  return QDir(appDataDirectory()).filePath(kShortcutsFile);
}

QString VTShortCutManager::acceleratorConfigFilePath() {
  return QDir(appDataDirectory()).filePath(kAcceleratorConfigFile);
}

QShortcut* VTShortCutManager::addShortcut(QWidget* parent, std::function<QString()> description,
                                          const QKeySequence& defaultKey, QObject* receiver,
                                          const char* member) {
  const QKeySequence key = userKeys_.value(defaultKey, defaultKey);
  auto* shortcut = new QShortcut(key, parent, nullptr, nullptr, Qt::WindowShortcut);
  registry_.insert(defaultKey, ShortcutRecord{shortcut, defaultKey, std::move(description)});
  if (receiver && member) connect(shortcut, SIGNAL(activated()), receiver, member);
  return shortcut;
}

void VTShortCutManager::setUserKey(const QKeySequence& defaultKey, const QKeySequence& userKey) {
  userKeys_.insert(defaultKey, userKey);
  const auto record = registry_.constFind(defaultKey);
  if (record != registry_.constEnd() && record->shortcut) record->shortcut->setKey(userKey);
}

void VTShortCutManager::load() {
  const QString shortcuts = shortcutsFilePath();
  if (QFile::exists(shortcuts)) {
    readShortcuts(shortcuts);
  } else {
    const QString accelerators = acceleratorConfigFilePath();
    if (QFile::exists(accelerators)) readAcceleratorConfig(accelerators);
  }
}

void VTShortCutManager::readShortcuts(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("Shortcuts") ||
      xml.attributes().value(QLatin1String("version")) != QLatin1String(kShortcutsVersion)) {
    return;
  }
  // Reading stops at the end of the root or at malformed XML; what was read before stays.
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("Key")) {
      xml.skipCurrentElement();
      continue;
    }
    // The first two child elements, whatever their names: the default key, then the user's.
    QString texts[2];
    int found = 0;
    while (found < 2 && xml.readNextStartElement()) {
      texts[found++] = xml.readElementText(QXmlStreamReader::SkipChildElements);
    }
    // Fewer children: the Key element has ended already. An error: the entry is cut short.
    if (found < 2 || xml.hasError()) continue;
    setUserKey(keyFromText(texts[0]), keyFromText(texts[1]));
    xml.skipCurrentElement();
  }
}

void VTShortCutManager::readAcceleratorConfig(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("accelerators")) return;
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("item")) {
      const QXmlStreamAttributes attributes = xml.attributes();
      const int id = numberAttribute(attributes, "id");
      if (id >= 0 && id < tlbase::kAcceleratorCount) {
        int key = numberAttribute(attributes, "key");
        if (numberAttribute(attributes, "ctrl") == 1) key |= Qt::CTRL;
        if (numberAttribute(attributes, "shift") == 1) key |= Qt::SHIFT;
        if (numberAttribute(attributes, "alt") == 1) key |= Qt::ALT;
        setUserKey(QKeySequence(tlbase::defaultAcceleratorKeys[static_cast<std::size_t>(id)]),
                   QKeySequence(key));
      }
    }
    xml.skipCurrentElement();
  }
}

void VTShortCutManager::save() {
  // Written beside the old file and put in its place only when whole.
  QSaveFile file(shortcutsFilePath());
  if (!file.open(QIODevice::WriteOnly)) return;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("Shortcuts");
  xml.writeAttribute("version", kShortcutsVersion);
  for (const ShortcutRecord& record : registry_) {
    if (!record.shortcut) continue;  // its widget is gone
    xml.writeStartElement("Key");
    xml.writeAttribute("desc", record.description ? record.description() : QString());
    xml.writeTextElement("Default", record.defaultKey.toString(QKeySequence::PortableText));
    xml.writeTextElement("User", record.shortcut->key().toString(QKeySequence::PortableText));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  // The buffered text reaches the disk here. Qt's commit would not notice a write that fails only
  // now (a full disk, a size limit) and would put the cut file in place of the old one.
  if (xml.hasError() || !file.flush()) file.cancelWriting();
  file.commit();
}

void VTShortCutManager::saveAndClear() {
  save();
  registry_.clear();
}
