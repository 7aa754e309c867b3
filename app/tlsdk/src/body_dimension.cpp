/*
 * Keeps a set of body lengths, reads it from and writes it to an XML file, and converts it to and
 * from the solver's order and scale. A set starts from the default lengths and title, and a file
 * replaces what it names. To change a managed set, call values(), write through the pointer, then
 * call markChanged(), so that the manager's listeners hear of the change before and after it. A
 * set without a manager notifies nobody.
 */
#include "tlsdk/body_dimension.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "body_dimension_private.h"

namespace tlsdk {
namespace internal {

BodyDimensionPrivate* privateOf(BodyDimension* set) { return set->d_func<BodyDimensionPrivate>(); }

namespace {

// Indexed by key and used for both reading and writing: if a spelling changes, entries under the
// old one are skipped on loading and their defaults stay.
const char* const kKeyNames[BodyDimension::kKeyCount] = {
    "Body",      "Foot length", "Forearm", "Head",           "Heel height", "Hip width",
    "Lower leg", "Neck",        "Palm",    "Shoulder width", "Upper arm",   "Upper leg"};

// The "desc" elements of a body-size file: each names a key and carries its length.
void readBodyFile(const QString& filePath, BodyDimensionPrivate* d) {
  QFile file(filePath);
  // An unreadable file leaves the set at its defaults; the caller is not told.
  if (!file.open(QIODevice::ReadOnly)) return;
  QXmlStreamReader xml(&file);
  // atEnd also stops at the first error: what was read so far stays.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (xml.name() == QLatin1String("desc")) {
      // The reference points into the strings of attributes, so that copy has to outlive the
      // search below.
      const QStringRef name = attributes.value("name");
      for (int key = 0; key < BodyDimension::kKeyCount; ++key) {
        if (name == QLatin1String(kKeyNames[key])) {
          d->values[static_cast<size_t>(key)] = attributes.value("length").toDouble();
          break;
        }
      }
    } else if (xml.name() == QLatin1String("body")) {
      d->title = attributes.value("name").toString();
    }
  }
}

}  // namespace
}  // namespace internal

using internal::BodyDimensionPrivate;

const BodyDimension::Values& BodyDimension::defaultValues() {
  static const Values defaults = {55.84, 25.0, 26.0, 15.94, 7.69, 18.5,
                                  41.87, 9.47, 17.5, 32.0,  26.5, 41.87};
  return defaults;
}

const BodyDimension::BodyOrder& BodyDimension::bodyOrder() {
  // Slot order of the solver and element order of saved files. It must hold each key once, or
  // fromSolverLengths would leave the omitted length at 0.
  static const BodyOrder order = {kHead,     kNeck,     kBody,       kShoulderWidth,
                                  kUpperArm, kForearm,  kPalm,       kHipWidth,
                                  kUpperLeg, kLowerLeg, kHeelHeight, kFootLength};
  return order;
}

// A key outside 0 to kKeyCount - 1 gives a null string.
QString BodyDimension::keyName(int key) {
  return key >= 0 && key < kKeyCount ? QString(internal::kKeyNames[key]) : QString();
}

BodyDimension::SolverLengths BodyDimension::toSolverLengths(const Values& values) {
  SolverLengths lengths{};
  for (size_t i = 0; i < lengths.size(); ++i) {
    // A kHead length of 15.94 goes to slot 0 as 0.1594.
    lengths[i] = static_cast<float>(values[bodyOrder()[i]] / 100.0);
  }
  return lengths;
}

BodyDimension::Values BodyDimension::fromSolverLengths(const SolverLengths& lengths) {
  Values values{};
  for (size_t i = 0; i < lengths.size(); ++i) {
    // The same table run backwards: slot 0 holding 0.1594 returns to kHead as about 15.94, within
    // float precision.
    values[bodyOrder()[i]] = static_cast<double>(lengths[i]) * 100.0;
  }
  return values;
}

// The path is not recorded here, so filePath() stays empty until the manager sets it.
BodyDimension::BodyDimension(const QString& filePath) : TLQPtr(new BodyDimensionPrivate(this)) {
  internal::readBodyFile(filePath, d_func<BodyDimensionPrivate>());
}

BodyDimension::BodyDimension(const Values& values) : TLQPtr(new BodyDimensionPrivate(this)) {
  d_func<BodyDimensionPrivate>()->values = values;
}

BodyDimension::BodyDimension(const BodyDimension& other)
    : TLQPtr(new BodyDimensionPrivate(this, *other.d_func<BodyDimensionPrivate>())) {}

// The notice goes out before the pointer is returned, so listeners can still read the old lengths.
// Use lengths() for plain reading, which notifies nobody.
double* BodyDimension::values() {
  auto* d = d_func<BodyDimensionPrivate>();
  if (d->manager)
    d->manager->fanOut(&BodyDimensionManager::IDelegate::onBodyDimensionChanging, this);
  return d->values.data();
}

void BodyDimension::markChanged() {
  auto* d = d_func<BodyDimensionPrivate>();
  if (d->manager)
    d->manager->fanOut(&BodyDimensionManager::IDelegate::onBodyDimensionChanged, this);
}

const BodyDimension::Values& BodyDimension::lengths() const {
  return d_func<BodyDimensionPrivate>()->values;
}

QString BodyDimension::title() const { return d_func<BodyDimensionPrivate>()->title; }

void BodyDimension::setTitle(const QString& title) {
  d_func<BodyDimensionPrivate>()->title = title;
}

QString BodyDimension::filePath() const { return d_func<BodyDimensionPrivate>()->filePath; }

bool BodyDimension::isManaged() const { return d_func<BodyDimensionPrivate>()->manager != nullptr; }

bool BodyDimension::save(const QString& filePath) const {
  const auto* d = d_func<BodyDimensionPrivate>();
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
  // leaves the previous file as it was.
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("body");
  xml.writeAttribute("name", d->title);
  for (Key key : bodyOrder()) {
    xml.writeStartElement("desc");
    xml.writeAttribute("name", keyName(key));
    // Six significant digits: 41.87 is written as it is, 123.4567 as 123.457.
    xml.writeAttribute("length", QString::number(d->values[key], 'g', 6));
    xml.writeEndElement();
  }
  // Also closes the body element, which is still open here.
  xml.writeEndDocument();
  return !xml.hasError() && file.commit();
}

}  // namespace tlsdk
