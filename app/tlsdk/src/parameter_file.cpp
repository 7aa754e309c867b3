/*
 * Reads and writes device-parameter documents, turning files of the older form into the current
 * one on load. loadParameterFile returns a parsed file as it stands when isCurrentForm accepts it;
 * otherwise convertOlderForm builds a new document, which writeParameterFile puts in place of the
 * old file. A file that matches neither form goes through moveAside before that write, so its
 * content survives under another name. The functions share no state: what carries over between
 * calls is the file on disk.
 */
#include "parameter_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "free_file_name.h"

namespace tlsdk {
namespace internal {
namespace {

const char kCurrentVersion[] = "2.0";

bool isParameterGroup(const QString& tag) {
  return tag == QLatin1String("Smooth") || tag == QLatin1String("Contact") ||
         tag == QLatin1String("Stiffness");
}

void appendParam(QDomDocument& document, QDomElement& actor, const QString& key,
                 const QString& value) {
  QDomElement param = document.createElement("param");
  param.setAttribute("key", key);
  param.appendChild(document.createTextNode(value));
  actor.appendChild(param);
}

// Keeps a file that is not ours to rewrite: renamed to the first free "<name>.bak",
// "<name>.bak2"...
bool moveAside(const QString& path) {
  const QFileInfo file(path);
  return QFile::rename(path, firstFreePath(file.absolutePath(), file.fileName() + ".bak"));
}

}  // namespace

// Tag names are case-sensitive, so an older root "Parameters" is not found here; the null element
// then yields an empty version and the answer is false.
bool isCurrentForm(const QDomDocument& document) {
  const QDomElement root = document.firstChildElement("parameters");
  const QString version =
      root.hasAttribute("version") ? root.attribute("version") : root.attribute("Version");
  return version == QLatin1String(kCurrentVersion);
}

QDomDocument newParameterDocument() {
  QDomDocument document;
  QDomElement root = document.createElement("parameters");
  root.setAttribute("version", kCurrentVersion);
  document.appendChild(root);
  return document;
}

// Builds a fresh document and leaves the older one unchanged. Groups are flattened: an Avatar with
// Index 3 whose Smooth group holds an element A with text 5 becomes an actor with index 3 and a
// param with key A and text 5; the name Smooth is dropped.
QDomDocument convertOlderForm(const QDomDocument& older) {
  QDomDocument document = newParameterDocument();
  QDomElement root = document.documentElement();
  const QDomElement parameters = older.firstChildElement("Parameters");
  for (QDomElement avatar = parameters.firstChildElement("Avatar"); !avatar.isNull();
       avatar = avatar.nextSiblingElement("Avatar")) {
    QDomElement actor = document.createElement("actor");
    actor.setAttribute("index", avatar.attribute("Index"));
    for (QDomElement value = avatar.firstChildElement(); !value.isNull();
         value = value.nextSiblingElement()) {
      if (!isParameterGroup(value.tagName())) {
        // An element without content has a null first child, whose nodeValue is empty, so the key
        // is kept with an empty value.
        appendParam(document, actor, value.tagName(), value.firstChild().nodeValue());
        continue;
      }
      for (QDomElement grouped = value.firstChildElement(); !grouped.isNull();
           grouped = grouped.nextSiblingElement()) {
        appendParam(document, actor, grouped.tagName(), grouped.firstChild().nodeValue());
      }
    }
    root.appendChild(actor);
  }
  return document;
}

QDomDocument loadParameterFile(const QString& path) {
  QDomDocument document;
  QFile file(path);
  const bool parsed = file.open(QIODevice::ReadOnly) && document.setContent(&file);
  // Closed before the file is renamed or replaced below, since some platforms refuse that while it
  // is open.
  file.close();
  if (parsed && isCurrentForm(document)) return document;

  const bool olderForm = parsed && !document.firstChildElement("Parameters").isNull();
  const QDomDocument converted = convertOlderForm(olderForm ? document : QDomDocument());
  // Converting anything else would replace the file with an empty document: keep it aside first,
  // and when even that fails leave it alone and work on the converted document in memory.
  if (!olderForm && !moveAside(path)) return converted;
  writeParameterFile(path, converted);
  return converted;
}

bool writeParameterFile(const QString& path, const QDomDocument& document) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The result needs no test here: QSaveFile remembers a failed write, and commit then returns
  // false and leaves the old file in place.
  file.write(document.toByteArray(1));
  return file.commit();
}

bool parameterFileExists(const QString& path) {
  const QFileInfo file(path);
  return file.exists() && !file.isDir();
}

QDomElement findActorElement(const QDomElement& root, bool byIndex, int avatarIndex) {
  if (!byIndex) return root.firstChildElement();
  QDomElement found;
  for (QDomElement actor = root.firstChildElement(); !actor.isNull();
       actor = actor.nextSiblingElement()) {
    if (actor.attribute("index").toInt() == avatarIndex) found = actor;
  }
  return found;
}

}  // namespace internal
}  // namespace tlsdk
