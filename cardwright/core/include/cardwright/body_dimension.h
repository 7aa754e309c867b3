// One body-size set as the host sends it: a title and twelve lengths in centimetres, in the
// alphabetical order of the host's message. The import hands it to the solver in metres, in the
// solver's own order.
#pragma once

#include <QObject>
#include <QString>

#include <array>

class BodyDimension : public QObject {
  Q_OBJECT

 public:
  // The lengths in the host message's order.
  enum Length {
    kBody,
    kFootLength,
    kForeArm,
    kHead,
    kHeelHeight,
    kHipWidth,
    kLowerLeg,
    kNeck,
    kPalm,
    kShoulderWidth,
    kUpperArm,
    kUpperLeg,
    kLengthCount
  };

  explicit BodyDimension(QObject* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }

  double value(Length which) const { return values_[which]; }
  void setValue(Length which, double centimetres) { values_[which] = centimetres; }
  void setBody(double v) { setValue(kBody, v); }
  void setFootLength(double v) { setValue(kFootLength, v); }
  void setForeArm(double v) { setValue(kForeArm, v); }
  void setHead(double v) { setValue(kHead, v); }
  void setHeelHeight(double v) { setValue(kHeelHeight, v); }
  void setHipWidth(double v) { setValue(kHipWidth, v); }
  void setLowerLeg(double v) { setValue(kLowerLeg, v); }
  void setNeck(double v) { setValue(kNeck, v); }
  void setPalm(double v) { setValue(kPalm, v); }
  void setShoulderWidth(double v) { setValue(kShoulderWidth, v); }
  void setUpperArm(double v) { setValue(kUpperArm, v); }
  void setUpperLeg(double v) { setValue(kUpperLeg, v); }

  // The twelve lengths in metres in the solver's order: head, neck, body, shoulder width, upper
  // arm, forearm, palm, hip width, upper leg, lower leg, heel height, foot length.
  std::array<float, kLengthCount> solverMetres() const;

 private:
  QString title_;
  std::array<double, kLengthCount> values_;
};
