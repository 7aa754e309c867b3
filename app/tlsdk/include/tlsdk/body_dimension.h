// A body-size set: a named set of twelve body lengths in centimetres that the user picks for an
// actor. In memory the lengths lie in the alphabetical order of their keys; the set's XML file and
// the solver's body-dimension record list them in body order (Head ... Foot length), the record in
// metres. A set held by the body-size manager tells the manager's listeners when its values are
// fetched for writing and when they are marked changed. GUI thread only.
#pragma once

#include <QString>

#include <array>

#include "tlsdk/tl_ptr.h"

namespace tlsdk {

class BodyDimension;

namespace internal {
class BodyDimensionPrivate;
BodyDimensionPrivate* privateOf(BodyDimension* set);
}  // namespace internal

class BodyDimension : public TLQPtr {
 public:
  // Index of each length in Values: the alphabetical order of the keys.
  enum Key {
    kBody,
    kFootLength,
    kForearm,
    kHead,
    kHeelHeight,
    kHipWidth,
    kLowerLeg,
    kNeck,
    kPalm,
    kShoulderWidth,
    kUpperArm,
    kUpperLeg,
    kKeyCount
  };
  using Values = std::array<double, kKeyCount>;
  // The lengths in body order, as the file and the solver's record list them.
  using BodyOrder = std::array<Key, kKeyCount>;
  // The solver's body-dimension record: body order, metres.
  using SolverLengths = std::array<float, kKeyCount>;

  // The lengths of a new set (the default set "Male170").
  static const Values& defaultValues();
  static const BodyOrder& bodyOrder();
  // The key's text as the file names it ("Body", "Foot length", ...); empty outside the keys.
  static QString keyName(int key);
  static SolverLengths toSolverLengths(const Values& values);
  static Values fromSolverLengths(const SolverLengths& lengths);

  // The default lengths and title, then whatever the body-size file holds. An unreadable or
  // malformed file leaves what was read before the error and the defaults for the rest. The set
  // remembers no file path: only the manager gives a set its file.
  explicit BodyDimension(const QString& filePath);
  // The default title with these lengths.
  explicit BodyDimension(const Values& values = defaultValues());
  // Copies the lengths (into its own array), the title and the file path. The copy is the
  // caller's own: no manager holds it.
  BodyDimension(const BodyDimension& other);

  // The writable lengths. On a set the manager holds, first tells its listeners that the set is
  // changing, on every call.
  double* values();
  // On a set the manager holds, tells its listeners that the set changed.
  void markChanged();
  // The lengths for reading; tells nobody.
  const Values& lengths() const;

  QString title() const;
  void setTitle(const QString& title);
  // Empty unless the manager loaded the set from its folder.
  QString filePath() const;
  // Whether the manager holds the set (from loading or add until remove).
  bool isManaged() const;

  // Writes the body-size file: the "body" element with the title, then one "desc" per length in
  // body order, values with six significant digits in their shortest form. The file is replaced
  // only once it is written whole; false when it cannot be.
  bool save(const QString& filePath) const;

 private:
  // The manager binds the sets it holds.
  friend internal::BodyDimensionPrivate* internal::privateOf(BodyDimension* set);
};

}  // namespace tlsdk
