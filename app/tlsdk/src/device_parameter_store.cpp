/*
 * Keeps an actor's parameters as text under string keys and moves them between memory and XML
 * files. A begin call loads the actor's stored values, the getters and setters work on that map,
 * and endWrite puts it back as the actor's element, while endRead writes nothing. The file is
 * chosen from the device family and hub serial, or lies beside the recording for an actor read
 * from one. Exporting runs the same load and save for several actors into one file.
 */
#include "tlsdk/device_parameter_store.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "parameter_file.h"
#include "tlbase/data_folders.h"

namespace tlsdk {

using internal::findActorElement;
using internal::loadParameterFile;
using internal::parameterFileExists;

struct DeviceParameterStore::State {
  QString folder;
  // The actor between a begin and its end.
  std::optional<ParameterActor> current;
  // Survives endRead and endWrite, which reset the actor alone; the next beginRead, beginWrite or
  // exported actor clears it.
  QMap<QString, QString> values;
};

namespace {

// An unknown mode gives an empty part, so the file name then has two underscores in a row before
// "param.xml".
QString combinationPart(int mode) {
  static const char* const parts[] = {"leftarm", "upperbody", "fullbody", "lowerbody", "rightarm"};
  return mode >= 0 && mode < 5 ? QString(parts[mode]) : QString();
}

// The serial as one piece of a file name: letters, digits, '_' and '-' as they are, any other byte
// as '%' and two hex digits.
QString serialText(const QByteArray& serial) {
  QString text;
  for (const char c : serial) {
    // Where char is signed, a byte from 0x80 up would be negative and not format as two hex
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= 'a' && byte <= 'z') || byte == '_' || byte == '-';
    // '%' is itself escaped, so different serials keep different texts. The byte 0x2F becomes
    // "%2F" and 0x0A becomes "%0A"; toUpper touches the escape alone, as kept letters take the
    // other branch.
    text +=
        kept ? QString(QChar(byte)) : QStringLiteral("%%1").arg(byte, 2, 16, QChar('0')).toUpper();
  }
  return text;
}

// A double beyond the float range becomes an infinity rather than an undefined conversion.
float narrowed(double value) {
  // 1e39 becomes infinity and -1e39 minus infinity; NaN and existing infinities go to the plain
  // cast.
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()) &&
      std::isfinite(value)) {
    const float infinity = std::numeric_limits<float>::infinity();
    return value > 0 ? infinity : -infinity;
  }
  return static_cast<float>(value);
}

bool readsFromRecording(const ParameterActor& actor) {
  return actor.source == ParameterActor::Source::kRecording;
}

}  // namespace

DeviceParameterStore::DeviceParameterStore() : DeviceParameterStore(devParamsDirectory()) {}

DeviceParameterStore::DeviceParameterStore(const QString& folder) : state_(new State) {
  // Made absolute once, so a later change of the working directory does not move the store.
  state_->folder = QDir(folder).absolutePath();
  QDir().mkpath(state_->folder);
}

DeviceParameterStore::~DeviceParameterStore() = default;

// Family 1 with serial "A/1" and mode 2 gives "kinode_A%2F1_fullbody_param.xml". The avatar index
// enters the name for family 0 alone; unknown families share one file.
QString DeviceParameterStore::fileName(const ParameterActor& actor) {
  const QString tail = "_" + combinationPart(actor.combinationMode) + "_param.xml";
  switch (actor.deviceFamily) {
    case 0:
      return QStringLiteral("legacy_%1_param.xml").arg(actor.avatarIndex);
    case 1:
      return "kinode_" + serialText(actor.hubSerial) + tail;
    case 2:
      return "kinode_pro_" + serialText(actor.hubSerial) + tail;
    default:
      return QStringLiteral("_param.xml");
  }
}

QString DeviceParameterStore::filePath(const ParameterActor& actor) const {
  if (readsFromRecording(actor)) {
    const QString& recording = actor.recordingPath;
    if (recording.isEmpty()) return QString();
    // Swaps a four-character suffix: "take1.abc" becomes "take1.xml". The clamp matters for
    // shorter paths, because left() returns the whole string for a negative count.
    return recording.left(std::max(0, recording.size() - 4)) + ".xml";
  }
  return QDir(state_->folder).filePath(fileName(actor));
}

QString DeviceParameterStore::folder() const { return state_->folder; }

void DeviceParameterStore::beginRead(const ParameterActor& actor) {
  state_->current = actor;
  // Cleared before the file is looked for, so an actor without a file starts empty instead of
  // inheriting the previous actor's values.
  state_->values.clear();
  const QString path = filePath(actor);
  if (!parameterFileExists(path)) return;
  const QDomDocument document = loadParameterFile(path);
  const QDomElement element = findActorElement(document.firstChildElement("parameters"),
                                               readsFromRecording(actor), actor.avatarIndex);
  // A null element has a null first child, so an actor missing from the file ends the loop at
  // once.
  for (QDomElement param = element.firstChildElement(); !param.isNull();
       param = param.nextSiblingElement()) {
    // A repeated key keeps its last value, and a param without text is stored as an empty string.
    state_->values.insert(param.attribute("key"), param.firstChild().nodeValue());
  }
}

// Loads first because endWrite replaces the whole element: stored keys that the caller does not
// set would otherwise be lost.
void DeviceParameterStore::beginWrite(const ParameterActor& actor) { beginRead(actor); }

void DeviceParameterStore::endRead() { state_->current.reset(); }

namespace {

// Writes the values as the actor's element of the file at path, in place of its old element.
void saveValues(const QString& path, const ParameterActor& actor, bool byIndex,
                const QMap<QString, QString>& values) {
  // filePath() is empty for a recording actor without a path, which leaves nowhere to write.
  if (path.isEmpty()) return;
  QDomDocument document =
      parameterFileExists(path) ? loadParameterFile(path) : internal::newParameterDocument();
  QDomElement root = document.firstChildElement("parameters");
  const QDomElement old =
      findActorElement(root, byIndex || readsFromRecording(actor), actor.avatarIndex);
  // Without this the file would hold both the old and the new element of the actor.
  if (!old.isNull()) root.removeChild(old);
  QDomElement element = document.createElement("actor");
  element.setAttribute("index", actor.avatarIndex);
  // QMap iterates in key order, so the order of the setter calls does not show in the file.
  for (auto value = values.cbegin(); value != values.cend(); ++value) {
    QDomElement param = document.createElement("param");
    param.setAttribute("key", value.key());
    param.appendChild(document.createTextNode(value.value()));
    element.appendChild(param);
  }
  root.appendChild(element);
  internal::writeParameterFile(path, document);
}

}  // namespace

void DeviceParameterStore::endWrite() {
  // An endWrite without a begin, or a second one, writes nothing.
  if (!state_->current) return;
  saveValues(filePath(*state_->current), *state_->current, false, state_->values);
  state_->current.reset();
}

// Uses the store's own map and current actor, so do not call it between a begin and its end: the
// pending values would be replaced. An actor with nothing stored still gets an element, without
// params.
void DeviceParameterStore::exportTo(const std::list<ParameterActor>& actors,
                                    const QString& xmlPath) {
  for (const ParameterActor& actor : actors) {
    beginRead(actor);
    saveValues(xmlPath, actor, true, state_->values);
    state_->current.reset();
  }
}

void DeviceParameterStore::setString(const QString& key, const QString& value) {
  state_->values.insert(key, value);
}

void DeviceParameterStore::setInt(const QString& key, int value) {
  state_->values.insert(key, QString::number(value));
}

void DeviceParameterStore::setFloat(const QString& key, float value) {
  // The six digits of setDouble hide the widening: 0.1f is stored as "0.1", not "0.100000001".
  setDouble(key, static_cast<double>(value));
}

void DeviceParameterStore::setDouble(const QString& key, double value) {
  state_->values.insert(key, QString::number(value, 'g', 6));
}

void DeviceParameterStore::setBool(const QString& key, bool value) {
  state_->values.insert(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// out is left untouched when the key is missing, so a caller can put its default there beforehand.
bool DeviceParameterStore::getString(const QString& key, QString* out) const {
  const auto found = state_->values.constFind(key);
  if (found == state_->values.cend()) return false;
  *out = found.value();
  return true;
}

// True means that the key exists, not that its text is a number: "1.5" gives true and 0.
bool DeviceParameterStore::getInt(const QString& key, int* out) const {
  QString text;
  if (!getString(key, &text)) return false;
  *out = text.toInt();
  return true;
}

bool DeviceParameterStore::getFloat(const QString& key, float* out) const {
  QString text;
  if (!getString(key, &text)) return false;
  *out = narrowed(text.toDouble());
  return true;
}

bool DeviceParameterStore::getDouble(const QString& key, double* out) const {
  QString text;
  if (!getString(key, &text)) return false;
  *out = static_cast<double>(text.toFloat());
  // The result carries float precision: "0.1" comes back as about 0.100000001.
  return true;
}

bool DeviceParameterStore::getBool(const QString& key, bool* out) const {
  QString text;
  if (!getString(key, &text)) return false;
  *out = text.toInt() == 1;
  // Text other than the integer 1, such as "2" or "true", reads as false.
  return true;
}

QMap<QString, QString> DeviceParameterStore::values() const { return state_->values; }

}  // namespace tlsdk
