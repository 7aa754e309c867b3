// The device-parameter files as documents. Current form, version "2.0": root "parameters" with
// attribute "version", one "actor" element per actor with attribute "index", one "param" element
// per key (attribute "key", the value as text). Older form: root "Parameters", "Avatar" elements
// with attribute "Index" holding value elements named after their keys, directly or inside the
// groups "Smooth", "Contact" and "Stiffness".
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace tlsdk {
namespace internal {

// Whether the document's "parameters" element says "2.0" in its attribute "version", or, without
// that attribute, in "Version".
bool isCurrentForm(const QDomDocument& document);
// An empty document of the current form.
QDomDocument newParameterDocument();
// The older form's parameters in the current form; an empty current document when the document
// holds no "Parameters" element.
QDomDocument convertOlderForm(const QDomDocument& older);

// The existing file as a document of the current form. An older file is converted and written
// back once; when the write fails the converted document serves this call only. A file that cannot
// be read or parsed, or holds no parameters of either form, is moved aside (".bak") before an
// empty document replaces it, and is left in place when it cannot be moved.
QDomDocument loadParameterFile(const QString& path);
// Replaces the file only once the document is written whole; false when it cannot be.
bool writeParameterFile(const QString& path, const QDomDocument& document);
// Whether a file (not a folder) exists at path.
bool parameterFileExists(const QString& path);

// An actor element of the root: the first child element, or, by index, the last child element
// whose "index" reads as that integer. Null when there is none.
QDomElement findActorElement(const QDomElement& root, bool byIndex, int avatarIndex);

}  // namespace internal
}  // namespace tlsdk
