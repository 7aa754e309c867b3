#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <gtest/gtest.h>

#include "review/bone_display_name.h"
#include "tlcore/solver/standard_bone_name.h"

namespace {

// The standard bone table's names in index order, built from its pattern: the body, the toes and
// finger bases, the hands and feet in groups of five per digit, the extra neck and spine bones,
// the props and the extra shoulders.
QStringList expectedBoneNames() {
  QStringList names = {
      "Hips",     "RightUpLeg",    "RightLeg", "RightFoot",    "LeftUpLeg",   "LeftLeg",
      "LeftFoot", "RightShoulder", "RightArm", "RightForeArm", "RightHand",   "LeftShoulder",
      "LeftArm",  "LeftForeArm",   "LeftHand", "Head",         "Neck",        "Spine3",
      "Spine2",   "Spine1",        "Spine",    "RightToeBase", "LeftToeBase", "RightFingerBase"};
  const QStringList digits = {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"};
  const auto addLimb = [&](const QString& inner, const QString& outer) {
    for (const QString& digit : digits) {
      names << inner + digit;
      for (int joint = 1; joint <= 4; ++joint) names << outer + digit + QString::number(joint);
    }
  };
  addLimb("RightInHand", "RightHand");
  names << "LeftFingerBase";
  addLimb("LeftInHand", "LeftHand");
  addLimb("RightInFoot", "RightFoot");
  addLimb("LeftInFoot", "LeftFoot");
  for (int i = 1; i <= 9; ++i) names << QString("Neck%1").arg(i);
  for (int i = 4; i <= 9; ++i) names << QString("Spine%1").arg(i);
  for (int i = 0; i <= 4; ++i) names << QString("Props%1").arg(i);
  names << "RightShoulderExtra"
        << "LeftShoulderExtra";
  return names;
}

// A catalogue of the context "QObject" that marks every text it knows, and knows those given.
class MarkingTranslator : public QTranslator {
 public:
  MarkingTranslator(QString mark, QStringList known) : mark_(std::move(mark)), known_(known) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr,
                    int = -1) const override {
    const QString text = QString::fromLatin1(source);
    if (QByteArray(context) != "QObject" || (!known_.isEmpty() && !known_.contains(text))) {
      return QString();
    }
    return mark_ + text;
  }

 private:
  QString mark_;
  QStringList known_;  // empty: every text
};

TEST(BoneDisplayName, TheTableHoldsTheStandardBonesInIndexOrder) {
  const QStringList expected = expectedBoneNames();
  ASSERT_EQ(expected.size(), 167);
  for (int bone = 0; bone < expected.size(); ++bone) {
    EXPECT_EQ(QString::fromStdString(tlcore::solver::StandardBoneName(bone)), expected[bone])
        << "bone " << bone;
  }
  // Every one of them, and only they, is translated.
  MarkingTranslator everything("*", {});
  QCoreApplication::installTranslator(&everything);
  for (const QString& name : expected) EXPECT_EQ(boneDisplayName(name), "*" + name);
  for (const QString& other : QStringList{"hips", "", "Props5", "Neck10", "Hips "}) {
    EXPECT_EQ(boneDisplayName(other), other) << other.toStdString();
  }
  QCoreApplication::removeTranslator(&everything);
}

TEST(BoneDisplayName, FollowsTheTranslatorsOfTheMoment) {
  const struct {
    const char* name;
    QString shown;
  } untranslated[] = {{"Hips", "Hips"}, {"hips", "hips"}, {"", ""}, {"Props5", "Props5"}};
  for (const auto& c : untranslated) EXPECT_EQ(boneDisplayName(c.name), c.shown) << c.name;

  MarkingTranslator german("Huefte:", {"Hips"});
  QCoreApplication::installTranslator(&german);
  EXPECT_EQ(boneDisplayName("Hips"), "Huefte:Hips");
  EXPECT_EQ(boneDisplayName("Head"), "Head") << "a catalogue without the name keeps it";
  EXPECT_EQ(boneDisplayName("hips"), "hips");

  // A language installed later takes over at the next call; removed, the name comes back.
  MarkingTranslator french("Hanches:", {"Hips"});
  QCoreApplication::installTranslator(&french);
  EXPECT_EQ(boneDisplayName("Hips"), "Hanches:Hips");
  QCoreApplication::removeTranslator(&french);
  QCoreApplication::removeTranslator(&german);
  EXPECT_EQ(boneDisplayName("Hips"), "Hips");
}

}  // namespace
