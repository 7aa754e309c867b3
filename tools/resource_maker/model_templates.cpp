// The model templates of the sensor-map views and their background pictures: one body figure,
// drawn and marked in every picture through a transform of its own, so that each marker sits on
// the part of the body it stands for. A marker's template id is the standard bone index plus one
// (plus 200 and 400 on the second and third figure of the mode-match hint).
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QXmlStreamWriter>

#include <cstdio>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "resource_maker.h"

namespace resource_maker {
namespace {

// The standard bone indices the templates mark.
using ck::kFirstPropBone;
using ck::kHead;
using ck::kHips;
using ck::kLeftArm;
using ck::kLeftFoot;
using ck::kLeftForeArm;
using ck::kLeftHand;
using ck::kLeftLeg;
using ck::kLeftShoulder;
using ck::kLeftUpLeg;
using ck::kRightArm;
using ck::kRightFoot;
using ck::kRightForeArm;
using ck::kRightHand;
using ck::kRightLeg;
using ck::kRightShoulder;
using ck::kRightUpLeg;
using ck::kSpine2;

// The joints of the figure in its own frame: the legacy picture's pixels before its shift. The hips
// and the head are the two positions every legacy template gives.
const QPointF kHeadCentre(446.875, 178.125);
const QPointF kNeck(447, 280);
const QPointF kChest(447, 360);
const QPointF kRightShoulderJoint(250, 360);
const QPointF kRightElbow(180, 620);
const QPointF kRightWrist(140, 860);
const QPointF kLeftShoulderJoint(645, 360);
const QPointF kLeftElbow(715, 620);
const QPointF kLeftWrist(755, 860);
const QPointF kPelvis(448.438, 718.75);
const QPointF kRightHip(350, 760);
const QPointF kRightKnee(335, 1120);
const QPointF kRightAnkle(325, 1480);
const QPointF kLeftHip(546, 760);
const QPointF kLeftKnee(561, 1120);
const QPointF kLeftAnkle(571, 1480);
const QPointF kPropTop(860, 1000);
const QPointF kPropBottom(860, 1300);

QPointF midpoint(const QPointF& a, const QPointF& b) { return (a + b) / 2; }

// Where a body bone's marker sits in the figure's frame.
QPointF bodyPoint(int bone) {
  switch (bone) {
    case kHips:
      return kPelvis;
    case kRightUpLeg:
      return midpoint(kRightHip, kRightKnee);
    case kRightLeg:
      return midpoint(kRightKnee, kRightAnkle);
    case kRightFoot:
      return kRightAnkle;
    case kLeftUpLeg:
      return midpoint(kLeftHip, kLeftKnee);
    case kLeftLeg:
      return midpoint(kLeftKnee, kLeftAnkle);
    case kLeftFoot:
      return kLeftAnkle;
    case kRightShoulder:
      return midpoint(kChest, kRightShoulderJoint);
    case kRightArm:
      return midpoint(kRightShoulderJoint, kRightElbow);
    case kRightForeArm:
      return midpoint(kRightElbow, kRightWrist);
    case kRightHand:
      return kRightWrist;
    case kLeftShoulder:
      return midpoint(kChest, kLeftShoulderJoint);
    case kLeftArm:
      return midpoint(kLeftShoulderJoint, kLeftElbow);
    case kLeftForeArm:
      return midpoint(kLeftElbow, kLeftWrist);
    case kLeftHand:
      return kLeftWrist;
    case kHead:
      return kHeadCentre;
    case kSpine2:
      return QPointF(447, 450);
    case kFirstPropBone:
      return midpoint(kPropTop, kPropBottom);
    default:
      return QPointF();
  }
}

// The finger bones the templates mark, right hand then left, with their offset from the wrist on
// the right hand (the thumb towards the body); the left hand mirrors it.
struct Finger {
  int rightBone;
  QPointF offset;
};
const Finger kFingers[] = {
    {26, {42, 44}},   {27, {57, 79}},   // thumb 2 and 3
    {30, {24, 101}},  {31, {24, 136}},  // index 1 and 2
    {36, {-7, 145}},                    // middle 2
    {41, {-35, 136}},                   // ring 2
    {46, {-59, 119}},                   // pinky 2
};
constexpr int kLeftHandShift = 31;  // left finger bone = right finger bone + 31

std::vector<int> bodyBones() {
  return {kHips,     kRightUpLeg,    kRightLeg, kRightFoot,    kLeftUpLeg, kLeftLeg,
          kLeftFoot, kRightShoulder, kRightArm, kRightForeArm, kRightHand, kLeftShoulder,
          kLeftArm,  kLeftForeArm,   kLeftHand, kHead,         kSpine2};
}
std::vector<int> fingerBones(bool right, bool left) {
  std::vector<int> bones;
  for (const Finger& f : kFingers) {
    if (right) bones.push_back(f.rightBone);
  }
  for (const Finger& f : kFingers) {
    if (left) bones.push_back(f.rightBone + kLeftHandShift);
  }
  return bones;
}

// The figure in a picture: frame point p is drawn at p * scale + offset; the hands are drawn at
// their own scale so that the finger markers never overlap.
struct Placement {
  double scale;
  QPointF offset;
  double handScale;
  QPointF map(const QPointF& p) const { return p * scale + offset; }
};

// The centre of a bone's marker in the picture.
QPointF markerCentre(const Placement& at, int bone) {
  for (const Finger& f : kFingers) {
    if (bone == f.rightBone) return at.map(kRightWrist) + f.offset * at.handScale;
    if (bone == f.rightBone + kLeftHandShift) {
      return at.map(kLeftWrist) + QPointF(-f.offset.x(), f.offset.y()) * at.handScale;
    }
  }
  return at.map(bodyPoint(bone));
}

enum class Parts { kRightArm, kUpperBody, kFullBody };

struct FigureStyle {
  Parts parts = Parts::kFullBody;
  bool hands = false;  // palms and fingers
  bool prop = false;
};

const QColor kGround(43, 47, 51);
const QColor kLimb(120, 128, 138);
const QColor kInk(235, 235, 235);

void drawHand(QPainter& painter, const Placement& at, const QPointF& wrist, bool right) {
  const double s = at.handScale;
  const QPointF palm = at.map(wrist) + QPointF(0, 62 * s);
  painter.setPen(QPen(kLimb, 12 * s, Qt::SolidLine, Qt::RoundCap));
  for (const Finger& f : kFingers) {
    const QPointF tip =
        at.map(wrist) + QPointF(right ? f.offset.x() : -f.offset.x(), f.offset.y()) * s;
    painter.drawLine(palm, tip);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(kLimb);
  painter.drawEllipse(palm, 34 * s, 44 * s);
  painter.setBrush(Qt::NoBrush);
}

void drawFigure(QPainter& painter, const Placement& at, const FigureStyle& style) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kLimb, 28 * at.scale, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  auto line = [&](const QPointF& a, const QPointF& b) { painter.drawLine(at.map(a), at.map(b)); };
  if (style.parts == Parts::kRightArm) {
    line(kChest, kRightShoulderJoint);
  } else {
    painter.drawEllipse(at.map(kHeadCentre), 80 * at.scale, 95 * at.scale);
    line(kNeck, kPelvis);
    line(kRightShoulderJoint, kLeftShoulderJoint);
    line(kLeftShoulderJoint, kLeftElbow);
    line(kLeftElbow, kLeftWrist);
    line(kPelvis, kRightHip);
    line(kPelvis, kLeftHip);
  }
  line(kRightShoulderJoint, kRightElbow);
  line(kRightElbow, kRightWrist);
  if (style.parts == Parts::kFullBody) {
    line(kRightHip, kRightKnee);
    line(kRightKnee, kRightAnkle);
    line(kLeftHip, kLeftKnee);
    line(kLeftKnee, kLeftAnkle);
  }
  if (style.hands) {
    drawHand(painter, at, kRightWrist, true);
    if (style.parts != Parts::kRightArm) drawHand(painter, at, kLeftWrist, false);
  }
  if (style.prop) {
    painter.setPen(QPen(kLimb, 18 * at.scale, Qt::SolidLine, Qt::RoundCap));
    line(kPropTop, kPropBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLimb);
    painter.drawEllipse(at.map(kPropTop), 30 * at.scale, 30 * at.scale);
    painter.setBrush(Qt::NoBrush);
  }
}

QImage ground(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kGround);
  return image;
}

void drawCaption(QPainter& painter, const QRectF& box, const QString& text, int pixelSize) {
  QFont font = painter.font();
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// One marker of a template.
struct Marker {
  int id;
  QPointF centre;
  double size;
};

std::vector<Marker> markersOf(const Placement& at, const std::vector<int>& bones, int idBase,
                              double size) {
  std::vector<Marker> markers;
  for (int bone : bones) markers.push_back({bone + idBase, markerCentre(at, bone), size});
  return markers;
}

// The picture and markers of each template.
const Placement kLegacyPlacement{1.0, QPointF(20.8, 20.8), 1.0};
const Placement kFullBodyPlacement{1.0, QPointF(0, 0), 1.0};
const Placement kPoseResultPlacement{0.68, QPointF(195, 55), 1.0};
// The mode-match hint's three figures: a right arm, an upper body, a full body.
const Placement kArmHintPlacement{0.55, QPointF(30, -60), 0.5};
const Placement kUpperHintPlacement{0.36, QPointF(339, 106), 0.36};
const Placement kFullHintPlacement{0.33, QPointF(686, 36), 0.33};

QImage legacyPicture() {
  QImage image = ground(950, 1600);
  QPainter painter(&image);
  drawFigure(painter, kLegacyPlacement, {});
  return image;
}

QImage fullBodyPicture(bool prop) {
  QImage image = ground(950, 1600);
  QPainter painter(&image);
  drawFigure(painter, kFullBodyPlacement, {Parts::kFullBody, true, prop});
  return image;
}

QImage poseResultPicture() {
  QImage image = ground(2000, 1200);
  QPainter painter(&image);
  drawFigure(painter, kPoseResultPlacement, {Parts::kFullBody, true, true});
  drawCaption(painter, QRectF(1050, 120, 850, 100), "Steady pose result", 56);
  const struct {
    QColor colour;
    const char* text;
  } legend[] = {
      {QColor(70, 77, 85), "No data"},
      {QColor(255, 0, 0), "Poor: calibrate again"},
      {QColor(230, 230, 0), "Fair"},
      {QColor(0, 255, 0), "Good"},
  };
  double y = 330;
  for (const auto& entry : legend) {
    // Rings, so that no picture holds a disc a marker could be taken for.
    painter.setPen(QPen(entry.colour, 8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(1130, y), 24, 24);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(kInk);
    painter.drawText(QRectF(1190, y - 30, 700, 60), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
    y += 120;
  }
  drawCaption(painter, QRectF(1050, 860, 850, 200),
              "Each marker shows how steady its sensor stayed while the pose was held.", 36);
  return image;
}

QImage modeHintPicture() {
  QImage image = ground(1000, 600);
  QPainter painter(&image);
  drawFigure(painter, kArmHintPlacement, {Parts::kRightArm, true, false});
  drawFigure(painter, kUpperHintPlacement, {Parts::kUpperBody, true, false});
  drawFigure(painter, kFullHintPlacement, {Parts::kFullBody, true, false});
  const char* captions[] = {"Single arm", "Upper body", "Full body"};
  for (int i = 0; i < 3; ++i) {
    drawCaption(painter, QRectF(i * 1000.0 / 3, 545, 1000.0 / 3, 40), captions[i], 22);
  }
  return image;
}

std::vector<Marker> legacyMarkers() { return markersOf(kLegacyPlacement, bodyBones(), 1, 41.6); }

// The full-body markers; with a prop, the head and the prop carry the two odd sizes.
std::vector<Marker> fullBodyMarkers(const Placement& at, double size, bool prop, double headSize,
                                    double propSize) {
  std::vector<int> bones = bodyBones();
  for (int finger : fingerBones(true, true)) bones.push_back(finger);
  std::vector<Marker> markers = markersOf(at, bones, 1, size);
  if (prop) {
    for (Marker& m : markers) {
      if (m.id == kHead + 1) m.size = headSize;
    }
    markers.push_back({kFirstPropBone + 1, markerCentre(at, kFirstPropBone), propSize});
  }
  return markers;
}

std::vector<Marker> modeHintMarkers() {
  std::vector<Marker> markers;
  const auto add = [&markers](const std::vector<Marker>& more) {
    markers.insert(markers.end(), more.begin(), more.end());
  };
  constexpr double kFingerSize = 6.58241;
  add(markersOf(kArmHintPlacement, {kRightArm, kRightForeArm, kRightHand}, 1, 8.68878));
  add(markersOf(kArmHintPlacement, fingerBones(true, false), 1, kFingerSize));
  add(markersOf(kUpperHintPlacement,
                {kHips, kRightShoulder, kRightArm, kRightForeArm, kRightHand, kLeftShoulder,
                 kLeftArm, kLeftForeArm, kLeftHand, kHead, kSpine2},
                201, 8.6));
  add(markersOf(kUpperHintPlacement, fingerBones(true, true), 201, kFingerSize));
  add(markersOf(kFullHintPlacement, bodyBones(), 401, 8.6));
  add(markersOf(kFullHintPlacement, fingerBones(true, true), 401, kFingerSize));
  return markers;
}

QString number(double value) { return QString::number(value, 'g', 6); }

// The template text: no declaration, one blank of indentation per level, the four default level
// colours on every bone node.
QByteArray templateXml(const QString& background, const std::vector<Marker>& markers) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartElement("model");
  xml.writeAttribute("version", "1.0");
  xml.writeTextElement("background", "://resource/modeltemplate/" + background);
  xml.writeStartElement("nodes");
  for (const Marker& m : markers) {
    xml.writeStartElement("node");
    xml.writeAttribute("classname", "BoneNode");
    xml.writeAttribute("x", number(m.centre.x() - m.size / 2));
    xml.writeAttribute("y", number(m.centre.y() - m.size / 2));
    xml.writeAttribute("width", number(m.size));
    xml.writeAttribute("height", number(m.size));
    xml.writeTextElement("id", QString::number(m.id));
    xml.writeTextElement("level0Color", "70 77 85");
    xml.writeTextElement("level1Color", "255 0 0");
    xml.writeTextElement("level2Color", "230 230 0");
    xml.writeTextElement("level3Color", "0 255 0");
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndElement();
  // The writer starts a document without declaration with a line feed of its own.
  if (bytes.startsWith('\n')) bytes.remove(0, 1);
  bytes.append('\n');
  return bytes;
}

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot encode png: %s\n", qPrintable(writer.errorString()));
    return {};
  }
  return bytes;
}

}  // namespace

bool writeModelTemplates(const QString& resourcesDir) {
  const QByteArray legacy = png(legacyPicture());
  const QByteArray fullBody = png(fullBodyPicture(false));
  const QByteArray withProp = png(fullBodyPicture(true));
  const QByteArray poseResult = png(poseResultPicture());
  const QByteArray modeHint = png(modeHintPicture());
  const std::vector<Marker> poseMarkers =
      fullBodyMarkers(kPoseResultPlacement, 26.11, true, 26.1, 26.1);
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"Legacy.png", legacy},
      {"mode_full_body.png", fullBody},
      {"mode_full_body_with_prop.png", withProp},
      {"GPoseResult_withHint_with_prop.png", poseResult},
      {"GPoseResult_withHint_with_prop_zh_cn.png", poseResult},
      {"mode_match_hint.png", modeHint},
      {"mode_match_hint_zh_cn.png", modeHint},
      {"VerticalLegacyMultiModel.xml", templateXml("Legacy.png", legacyMarkers())},
      {"VerticalKinodeFullBody.xml",
       templateXml("mode_full_body.png",
                   fullBodyMarkers(kFullBodyPlacement, 25.9, false, 25.9, 25.9))},
      {"VerticalKinodeFullBodyWithProp.xml",
       templateXml("mode_full_body_with_prop.png",
                   fullBodyMarkers(kFullBodyPlacement, 25.9, true, 25.8, 25.7))},
      {"GPoseResultModelWithProp.xml",
       templateXml("GPoseResult_withHint_with_prop.png", poseMarkers)},
      {"GPoseResultModelWithProp_zh_cn.xml",
       templateXml("GPoseResult_withHint_with_prop_zh_cn.png", poseMarkers)},
      {"ModeMatchHintModel.xml", templateXml("mode_match_hint.png", modeHintMarkers())},
      {"ModeMatchHintModel_zh_cn.xml", templateXml("mode_match_hint_zh_cn.png", modeHintMarkers())},
  };
  for (const auto& file : files) {
    if (file.bytes.isEmpty() ||
        !writeResourceFile(resourcesDir, QString("modeltemplate/") + file.name, file.bytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace resource_maker
