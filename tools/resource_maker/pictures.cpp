// Pictures and icons: plain symbols drawn with QPainter, saved as PNG, JPEG or ICO.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "resource_maker.h"

namespace resource_maker {

// Starting canvas for the icons and overlays. It lies outside the unnamed namespace and so has
// external linkage, unlike the drawing helpers below.
QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A QImage made from a size holds uninitialised pixels; without this fill, whatever the drawing
  // does not cover would be random.
  image.fill(Qt::transparent);
  return image;
}

namespace {

const QColor kAccent(49, 120, 200);
const QColor kWarning(230, 170, 30);
const QColor kRecord(210, 40, 40);
const QColor kInk(235, 235, 235);
// Used for the 16-pixel warning mark, which passes a dark ink in place of the light default.
const QColor kWarningYellow(240, 200, 40);

// A filled disc with a character on it: the message-box marks (32 pixels) and the status bar's
// level icons (16 pixels).
QImage mark(const QColor& colour, const QString& glyph, int size = 32, const QColor& ink = kInk) {
  // The size drives both the disc and the character, so one routine serves both icon sizes.
  QImage image = blank(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // One pixel is left free on each side, so the smoothed edge is not cut off by the border.
  painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  QFont font = painter.font();
  font.setBold(true);
  // Integer arithmetic that keeps the character in proportion: 32 gives 22 pixels and 16 gives 11.
  font.setPixelSize(size * 11 / 16);
  painter.setFont(font);
  // Text is drawn with the pen, which was switched off for the disc, so it must be set again here.
  painter.setPen(ink);
  painter.drawText(image.rect(), Qt::AlignCenter, glyph);
  return image;
}

// Serves as a finished icon and as the ground of rowMark. The margin is two pixels, so size 16
// gives a disc 12 pixels wide.
QImage disc(int size, const QColor& colour) {
  QImage image = blank(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(2, 2, size - 4, size - 4));
  return image;
}

// The marks of the shortcut page's rows: a tick on green (no conflict) or a cross on red.
QImage rowMark(bool conflict) {
  // The painter inside disc is gone by the time it returns, so a new one can be opened on the
  // image. Render hints belong to the painter, not the image, and have to be set again.
  QImage image = disc(16, conflict ? kRecord : QColor(60, 170, 80));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (conflict) {
    // Both strokes run from 5.5 to 10.5, which centres the cross on 8, the middle of the 16-pixel
    // image.
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  } else {
    painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
  }
  return image;
}

QImage anchor() {
  QImage image = blank(16, 16);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kAccent, 2));
  painter.drawLine(QPointF(8, 3), QPointF(8, 13));
  painter.drawLine(QPointF(4, 6), QPointF(12, 6));
  // QPainter takes arc angles in sixteenths of a degree, counted anticlockwise from three o'clock.
  // Starting at 180 and spanning 180 therefore gives the lower half of the ellipse, the curved
  // arms under the shaft.
  painter.drawArc(QRectF(3, 7, 10, 7), 180 * 16, 180 * 16);
  return image;
}

QImage appIcon() {
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  painter.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(image.rect(), Qt::AlignCenter, "TK");
  return image;
}

// The tree arrows of the property editor: pointing right (collapsed) or down (expanded).
QImage arrow(bool down) {
  // The two triangles are the same shape with x and y swapped, so an edit to one needs the swapped
  // edit in the other. The path is not closed explicitly, because filling closes it and no outline
  // is drawn.
  QImage image = blank(9, 9);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(160, 170, 180));
  QPainterPath path;
  if (down) {
    path.moveTo(1, 2);
    path.lineTo(8, 2);
    path.lineTo(4.5, 7);
  } else {
    path.moveTo(2, 1);
    path.lineTo(7, 4.5);
    path.lineTo(2, 8);
  }
  painter.drawPath(path);
  return image;
}

// The scene tool bar's 32 x 32 icons, drawn in the accent colour on a transparent ground.
QImage sceneIcon(void (*draw)(QPainter&)) {
  // Sets up canvas, pen and empty brush, then hands the painter to one of the draw functions
  // below. Each icon gets a painter of its own, so those functions may change pen and brush
  // without restoring them. The pen reaches 1.25 pixels beyond the coordinates, so shapes should
  // stay at least that far inside the 32-pixel square.
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  draw(painter);
  return image;
}

// A floor in perspective.
void drawBackground(QPainter& painter) {
  const QPolygonF floor({QPointF(9, 10), QPointF(23, 10), QPointF(30, 26), QPointF(2, 26)});
  painter.drawPolygon(floor);
  painter.drawLine(QPointF(16, 10), QPointF(16, 26));
  // The ends lie on the slanted sides: at y 18, halfway between 10 and 26, the left side is
  // halfway between 9 and 2, which is 5.5, and the right side is at 26.5.
  painter.drawLine(QPointF(5.5, 18), QPointF(26.5, 18));
}

// A camera with an arrow to what it follows.
void drawCameraTrack(QPainter& painter) {
  painter.drawRoundedRect(QRectF(3, 9, 15, 11), 2, 2);
  // The lens shares the edge x = 18 with the camera body, so the two must be moved together.
  painter.drawPolygon(
      QPolygonF({QPointF(18, 12), QPointF(23, 9), QPointF(23, 20), QPointF(18, 17)}));
  painter.drawLine(QPointF(8, 25), QPointF(28, 25));
  painter.drawLine(QPointF(24, 22), QPointF(28, 25));
  painter.drawLine(QPointF(24, 28), QPointF(28, 25));
}

// The centre-of-mass symbol: a quartered disc.
void drawMass(QPainter& painter) {
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  // Set only after the outline, so that the full circle stays hollow and just the two pies are
  // filled. With angles in sixteenths of a degree, they cover the upper right and the lower left
  // quarter.
  painter.setBrush(kAccent);
  painter.drawPie(QRectF(5, 5, 22, 22), 0, 90 * 16);
  painter.drawPie(QRectF(5, 5, 22, 22), 180 * 16, 90 * 16);
}

// A ball and the shadow it casts.
void drawShadow(QPainter& painter) {
  painter.drawEllipse(QRectF(10, 3, 13, 13));
  painter.setPen(Qt::NoPen);
  // The accent colour is rebuilt with an alpha of 150, so the shadow looks lighter than the ball's
  // outline and lets the ground show through. The pen is off, as an outline would give it a hard
  // edge.
  painter.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 150));
  painter.drawEllipse(QRectF(5, 21, 23, 7));
}

// The working directory's filter: a funnel.
void drawFilter(QPainter& painter) {
  // The spout is 6 pixels wide, from x 13 to 19, and its left side runs 3 pixels lower, which
  // gives the slanted end.
  painter.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(28, 6), QPointF(19, 17), QPointF(19, 26),
                                 QPointF(13, 29), QPointF(13, 17)}));
}

// A page with a folded corner.
void drawOpenFile(QPainter& painter) {
  painter.drawPolygon(
      QPolygonF({QPointF(7, 3), QPointF(19, 3), QPointF(26, 10), QPointF(26, 29), QPointF(7, 29)}));
  // The fold joins the two ends of the page's cut corner, (19, 3) and (26, 10). A polyline leaves
  // it open, since the outline already draws the diagonal.
  painter.drawPolyline(QPolygonF({QPointF(19, 3), QPointF(19, 10), QPointF(26, 10)}));
}

// An open folder.
void drawOpenFolder(QPainter& painter) {
  // The back of the folder is left open, because the front panel drawn next closes it: both start
  // at (3, 26), and the back ends at (25, 14) on the panel's top edge.
  painter.drawPolyline(QPolygonF({QPointF(3, 26), QPointF(3, 7), QPointF(12, 7), QPointF(15, 10),
                                  QPointF(25, 10), QPointF(25, 14)}));
  painter.drawPolygon(
      QPolygonF({QPointF(3, 26), QPointF(8, 14), QPointF(30, 14), QPointF(25, 26)}));
}

// A page with its lines of details.
void drawRawFileDetail(QPainter& painter) {
  painter.drawRect(QRectF(6, 3, 20, 26));
  for (double y : {10.0, 16.0, 22.0}) painter.drawLine(QPointF(10, y), QPointF(22, y));
}

// The origin: two axes and a flag at their crossing.
void drawStartMarker(QPainter& painter) {
  painter.drawLine(QPointF(4, 27), QPointF(29, 27));
  painter.drawLine(QPointF(4, 27), QPointF(4, 4));
  painter.drawLine(QPointF(10, 24), QPointF(10, 6));
  // The brush matters only for the flag; the axes and the pole are lines and would not be filled.
  painter.setBrush(kAccent);
  painter.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(22, 10), QPointF(10, 14)}));
}

// The working-mode reference: the ways a take goes from the suit to a file, one box per mode.
QImage modeHint() {
  // An opaque format, because this picture is also saved as JPEG, which has no alpha channel.
  QImage image(960, 540, QImage::Format_RGB32);
  image.fill(QColor(43, 47, 51));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPixelSize(22);
  painter.setFont(font);
  // The boxes lie on a grid with columns at x 40, 360 and 680 and rows at y 60, 240 and 420. Each
  // is 240 x 90, which leaves 80 pixels between columns and 90 between rows for the arrows.
  const struct {
    QRectF box;
    const char* text;
  } boxes[] = {
      {QRectF(40, 60, 240, 90), "Suit / receiver"},   {QRectF(360, 60, 240, 90), "Live capture"},
      {QRectF(680, 60, 240, 90), "Data sender"},      {QRectF(360, 240, 240, 90), "Recording"},
      {QRectF(360, 420, 240, 90), "Replay and edit"}, {QRectF(680, 420, 240, 90), "Export"},
  };
  for (const auto& b : boxes) {
    painter.setPen(QPen(kAccent, 3));
    painter.setBrush(QColor(58, 63, 69));
    painter.drawRoundedRect(b.box, 10, 10);
    painter.setPen(kInk);
    painter.drawText(b.box, Qt::AlignCenter, QString::fromLatin1(b.text));
  }
  painter.setPen(QPen(kInk, 3));
  // The ends are typed in, not derived from the boxes: the first arrow starts at 280 = 40 + 240,
  // the right edge of its box, at the middle height 105 = 60 + 45. Moving a box means moving its
  // arrows too.
  const QLineF arrows[] = {
      {280, 105, 360, 105}, {600, 105, 680, 105}, {480, 150, 480, 240},
      {480, 330, 480, 420}, {600, 465, 680, 465},
  };
  for (const QLineF& line : arrows) {
    painter.drawLine(line);
    const QPointF tip = line.p2();
    // Runs from the tip back to the start, so that a barb made from it is anchored at the tip:
    // QLineF keeps the first point when length or angle changes. For the first arrow this line
    // points at 180 degrees, and the barbs go out at 155 and 205 degrees, ending about 12.7 pixels
    // behind the tip and 5.9 above and below it.
    const QLineF back(tip, line.p1());
    for (qreal turn : {-25.0, 25.0}) {
      QLineF barb = back;
      barb.setLength(14);
      barb.setAngle(back.angle() + turn);
      painter.drawLine(barb);
    }
  }
  return image;
}

// The splash screen: the program's name beside a figure of sensor points, on the dark ground of
// the program's style.
QImage splashScreen() {
  // No initial fill is needed, because the gradient rectangle below covers every pixel.
  QImage image(600, 340, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(0, 0, 0, 340);
  ground.setColorAt(0, QColor(52, 57, 63));
  ground.setColorAt(1, QColor(30, 33, 36));
  painter.fillRect(image.rect(), ground);
  painter.fillRect(QRectF(0, 0, 600, 6), kAccent);
  // A standing figure: joints as discs, bones as lines.
  const QPointF joints[] = {{470, 70},  {470, 110}, {470, 170}, {470, 215}, {430, 115}, {400, 165},
                            {385, 210}, {510, 115}, {540, 165}, {555, 210}, {445, 220}, {440, 270},
                            {435, 315}, {495, 220}, {500, 270}, {505, 315}};
  // Pairs of indices into joints, so reordering the joints breaks the figure. Index 0 is the head
  // and 1 to 3 run down the trunk; the arms, 4 to 6 and 7 to 9, branch off 1, and the legs, 10 to
  // 12 and 13 to 15, branch off 3.
  const int bones[][2] = {{0, 1}, {1, 2},  {2, 3},   {1, 4},   {4, 5},  {5, 6},   {1, 7},  {7, 8},
                          {8, 9}, {3, 10}, {10, 11}, {11, 12}, {3, 13}, {13, 14}, {14, 15}};
  painter.setPen(QPen(QColor(120, 128, 138), 4, Qt::SolidLine, Qt::RoundCap));
  // Bones come before joints so that the discs cover the line ends.
  for (const auto& bone : bones) painter.drawLine(joints[bone[0]], joints[bone[1]]);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  for (const QPointF& joint : joints) painter.drawEllipse(joint, 7, 7);
  painter.setPen(kInk);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(40);
  painter.setFont(font);
  painter.drawText(QRectF(40, 110, 340, 60), Qt::AlignLeft | Qt::AlignVCenter, "Tellur Kinode");
  painter.setPen(kAccent);
  painter.drawText(QRectF(40, 160, 340, 60), Qt::AlignLeft | Qt::AlignVCenter, "Pro");
  // The local font is a copy, so the painter keeps the bold 40-pixel one until setFont is called
  // again.
  font.setBold(false);
  font.setPixelSize(16);
  painter.setFont(font);
  painter.setPen(QColor(170, 178, 188));
  painter.drawText(QRectF(40, 230, 340, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   "Inertial motion capture");
  return image;
}

// The searching hint's pictures, 250 x 250: a translucent dark disc (its shape is the hint's
// window shape) whose middle holds the caption, and the wheel that turns over it.
QImage searchingDisc() {
  // The 3-pixel outline is centred on the ellipse, so it reaches to 2.5 pixels from the border and
  // is not clipped. searchingSteady draws on top of this same picture.
  QImage image = blank(250, 250);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(88, 96, 106), 3));
  painter.setBrush(QColor(34, 37, 40, 235));
  painter.drawEllipse(QRectF(4, 4, 242, 242));
  return image;
}

QImage searchingWheel() {
  QImage image = blank(250, 250);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving the origin to the centre first makes each later rotation turn about the middle of the
  // picture instead of its corner.
  painter.translate(125, 125);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    // The head of the wheel is bright and large, its tail fades.
    const int alpha = 255 - i * 18;
    // Twelve dots take the alpha from 255 down to 57 and the radius from 9 to 4.05. More dots need
    // smaller steps, or both values would run out of range.
    painter.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), alpha));
    const qreal radius = 9.0 - i * 0.45;
    painter.drawEllipse(QPointF(0, -100), radius, radius);
    // A negative angle turns anticlockwise, so the tail trails behind a head that moves clockwise.
    painter.rotate(-30);
  }
  return image;
}

// The hint while actors are zeroed: a figure standing still, with the words in the plain picture;
// the Chinese picture shows the figure alone.
QImage searchingSteady(bool withWords) {
  QImage image = searchingDisc();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // The figure is 104 pixels high and is placed entirely from this value. At 62 it ends at 166,
  // clear of the caption box that starts at 175; at 72 it spans 72 to 176, close to centred on the
  // disc.
  const qreal top = withWords ? 62 : 72;
  painter.drawEllipse(QPointF(125, top + 10), 10, 10);
  painter.drawLine(QPointF(125, top + 24), QPointF(125, top + 68));
  painter.drawLine(QPointF(100, top + 34), QPointF(150, top + 34));
  painter.drawLine(QPointF(125, top + 68), QPointF(110, top + 104));
  painter.drawLine(QPointF(125, top + 68), QPointF(140, top + 104));
  painter.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
  // The upright bars stand 47 pixels to either side of the figure's axis at x 125.
  painter.drawLine(QPointF(78, top + 40), QPointF(78, top + 80));
  painter.drawLine(QPointF(172, top + 40), QPointF(172, top + 80));
  if (withWords) {
    QFont font = painter.font();
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(QColor(196, 218, 237));
    painter.drawText(QRectF(40, 175, 170, 26), Qt::AlignCenter, "Keep still");
  }
  return image;
}

// One frame of the loading animation, 64 x 64: twelve dots on a circle, the head at `step`. A GIF
// keeps one transparent colour and no partial transparency, so the tail fades by size and colour.
QImage loadingFrame(int step) {
  QImage image = blank(64, 64);
  QPainter painter(&image);
  // Smoothing would leave partly transparent edge pixels, which the GIF cannot hold.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.translate(32, 32);
  // Turns the whole wheel 30 degrees clockwise per step, after the move to the centre. At step 3
  // the head, drawn 24 pixels above the origin, lands at (56, 32), the three o'clock position.
  painter.rotate(30.0 * step);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    // Runs from 0 at the head to 1 at the last dot and blends each channel from the accent colour
    // to a grey. The divisor must be a floating-point number, as integer division would give 0 for
    // every dot but the last.
    const qreal fade = i / 11.0;
    painter.setBrush(QColor::fromRgbF(kAccent.redF() + (0.55 - kAccent.redF()) * fade,
                                      kAccent.greenF() + (0.58 - kAccent.greenF()) * fade,
                                      kAccent.blueF() + (0.62 - kAccent.blueF()) * fade));
    const qreal radius = 5.0 - i * 0.25;
    painter.drawEllipse(QPointF(0, -24), radius, radius);
    painter.rotate(-30);
  }
  return image;
}

// Encodes in memory, so that writeResourceFile stays the one place here that touches the disk.
// Failure is reported on stderr and returned as an empty array, which callers must check.
QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format has to be named, as a buffer has no file name to take it from.
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot encode %s: %s\n", format, qPrintable(writer.errorString()));
    return {};
  }
  return bytes;
}

}  // namespace

bool writePictures(const QString& resourcesDir) {
  // Every picture is drawn while this table is being built, before the first is encoded. The text
  // in some of them needs the application object that main creates first.
  const struct {
    const char* path;
    QImage image;
    // Must agree with the ending of the path by hand, since encode never sees the path.
    const char* format;
  } pictures[] = {
      {"rootpictures/warning_mark.png", mark(kWarning, "!"), "png"},
      {"rootpictures/info_mark.png", mark(kAccent, "i"), "png"},
      {"rootpictures/question_mark.png", mark(kAccent, "?"), "png"},
      {"rootpictures/anchor_indicator.ico", anchor(), "ico"},
      {"rootpictures/record_indicator.ico", disc(16, kRecord), "ico"},
      {"application/icon/AppInfo/KinodePro.ico", appIcon(), "ico"},
      {"application/icon/right.ico", rowMark(false), "ico"},
      {"application/icon/Error.ico", rowMark(true), "ico"},
      {"propertybrowser/images/collapsed.png", arrow(false), "png"},
      {"propertybrowser/images/expanded.png", arrow(true), "png"},
      {"application/toolbar/SceneView/background.png", sceneIcon(drawBackground), "png"},
      {"application/toolbar/SceneView/camera_track.png", sceneIcon(drawCameraTrack), "png"},
      {"application/toolbar/SceneView/mass.png", sceneIcon(drawMass), "png"},
      {"application/toolbar/SceneView/shandow.png", sceneIcon(drawShadow), "png"},
      {"application/toolbar/SceneView/start_marker.png", sceneIcon(drawStartMarker), "png"},
      {"application/toolbar/WorkDirectory/Filter.png", sceneIcon(drawFilter), "png"},
      {"application/toolbar/WorkDirectory/OpenFile.png", sceneIcon(drawOpenFile), "png"},
      {"application/toolbar/WorkDirectory/OpenFolder.png", sceneIcon(drawOpenFolder), "png"},
      {"application/toolbar/WorkDirectory/raw_file_detail.png", sceneIcon(drawRawFileDetail),
       "png"},
      {"application/pic/modeHint.png", modeHint(), "png"},
      {"application/pic/modeHint_zh_cn.jpg", modeHint(), "jpg"},
      {"application/pic/SplashScreenPro.png", splashScreen(), "png"},
      {"application/pic/info.png", mark(kAccent, "i", 16), "png"},
      {"application/pic/warning.png", mark(kWarningYellow, "!", 16, QColor(40, 40, 40)), "png"},
      {"application/pic/Error.png", mark(kRecord, "x", 16), "png"},
      {"application/pic/Searching.png", searchingDisc(), "png"},
      {"application/pic/Searching2.png", searchingWheel(), "png"},
      {"application/pic/Searching_steady.png", searchingSteady(true), "png"},
      {"application/pic/Searching_steady_zh_cn.png", searchingSteady(false), "png"},
  };
  for (const auto& picture : pictures) {
    const QByteArray bytes = encode(picture.image, picture.format);
    // The empty test comes first, so a failed encoding does not leave an empty file. The first
    // failure ends the run, and pictures already written remain.
    if (bytes.isEmpty() || !writeResourceFile(resourcesDir, picture.path, bytes)) return false;
  }
  return true;
}

// Twelve steps of 30 degrees make one full turn, so the frames loop without a jump: a thirteenth
// would repeat the first. The folder itself is the root here, with no subfolder below it.
bool writeLoadingFrames(const QString& folder) {
  for (int step = 0; step < 12; ++step) {
    const QByteArray bytes = encode(loadingFrame(step), "png");
    // Pads the number to two digits, from loading-00.png to loading-11.png, so that sorting by
    // name keeps the order of the frames.
    const QString name = QString("loading-%1.png").arg(step, 2, 10, QChar('0'));
    if (bytes.isEmpty() || !writeResourceFile(folder, name, bytes)) return false;
  }
  return true;
}

}  // namespace resource_maker
