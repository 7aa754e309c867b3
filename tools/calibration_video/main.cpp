// tk_calibration_video: draws the compass calibration's instruction video and writes its frames
// as raw RGBx to standard output, for the build to encode (scripts/make-calibration-video.sh).
// A sensor module turns slowly about each of its axes and then tumbles, with what to do and the
// seconds left written under it. tk_calibration_video --describe prints the frame size, rate and
// count as "WIDTH HEIGHT RATE COUNT".
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QQuaternion>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 272;
constexpr int kRate = 15;
constexpr int kSeconds = 24;  // the collection lasts as long: the user can follow it
constexpr int kFrames = kRate * kSeconds;

// The sensor's orientation at time t: a full turn about z, then x, then y, then a tumble.
QQuaternion orientationAt(double t) {
  const double phase = std::fmod(t, 6.0) / 6.0 * 360.0;
  switch (static_cast<int>(t / 6.0)) {
    case 0:
      return QQuaternion::fromAxisAndAngle(0, 0, 1, static_cast<float>(phase));
    case 1:
      return QQuaternion::fromAxisAndAngle(1, 0, 0, static_cast<float>(phase));
    case 2:
      return QQuaternion::fromAxisAndAngle(0, 1, 0, static_cast<float>(phase));
    default:
      return QQuaternion::fromAxisAndAngle(1, 0, 0, static_cast<float>(phase)) *
             QQuaternion::fromAxisAndAngle(0, 0, 1, static_cast<float>(2 * phase));
  }
}

const char* instructionAt(double t) {
  static const std::array<const char*, 4> steps = {
      "Turn the sensor flat, all the way round", "Tip it over forwards, all the way round",
      "Roll it over sideways, all the way round", "Tumble it slowly in every direction"};
  return steps[static_cast<std::size_t>(std::min(3, static_cast<int>(t / 6.0)))];
}

// A box 2 x 1.2 x 0.5 seen from slightly above, its faces drawn back to front.
void drawSensor(QPainter& painter, const QQuaternion& q, const QPointF& centre, double scale) {
  const QQuaternion view = QQuaternion::fromAxisAndAngle(1, 0, 0, -60);
  std::array<QVector3D, 8> corners;
  for (int i = 0; i < 8; ++i) {
    const QVector3D local((i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.6f : -0.6f, (i & 4) ? 0.25f : -0.25f);
    corners[static_cast<std::size_t>(i)] = view.rotatedVector(q.rotatedVector(local));
  }
  const std::array<std::array<int, 4>, 6> faces = {
      {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}};
  const std::array<QColor, 6> colours = {QColor(49, 120, 200), QColor(99, 165, 208),
                                         QColor(90, 96, 104),  QColor(90, 96, 104),
                                         QColor(70, 76, 84),   QColor(210, 120, 40)};
  std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
  auto depth = [&](int f) {
    float z = 0;
    for (int k : faces[static_cast<std::size_t>(f)]) z += corners[static_cast<std::size_t>(k)].z();
    return z;
  };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) < depth(b); });
  painter.setPen(QPen(QColor(20, 22, 25), 2));
  for (int f : order) {
    QPolygonF polygon;
    for (int k : faces[static_cast<std::size_t>(f)]) {
      const QVector3D& c = corners[static_cast<std::size_t>(k)];
      polygon << QPointF(centre.x() + scale * c.x(), centre.y() - scale * c.y());
    }
    painter.setBrush(colours[static_cast<std::size_t>(f)]);
    painter.drawPolygon(polygon);
  }
}

QImage frameAt(int index) {
  const double t = static_cast<double>(index) / kRate;
  QImage image(kWidth, kHeight, QImage::Format_RGBX8888);
  image.fill(QColor(24, 26, 29));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawSensor(painter, orientationAt(t), QPointF(kWidth / 2.0, 112), 70);
  QFont font = painter.font();
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(QColor(235, 235, 235));
  painter.drawText(QRectF(0, 206, kWidth, 26), Qt::AlignCenter, instructionAt(t));
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(150, 158, 168));
  const int left = kSeconds - static_cast<int>(t);
  painter.drawText(QRectF(0, 236, kWidth, 22), Qt::AlignCenter,
                   QStringLiteral("Keep turning: %1 s").arg(left));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 2 && QByteArray(argv[1]) == "--describe") {
    std::printf("%d %d %d %d\n", kWidth, kHeight, kRate, kFrames);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: tk_calibration_video [--describe] > frames.rgbx\n");
    return 2;
  }
  for (int i = 0; i < kFrames; ++i) {
    const QImage image = frameAt(i);
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    if (std::fwrite(image.constBits(), 1, bytes, stdout) != bytes) {
      std::fprintf(stderr, "tk_calibration_video: cannot write frame %d\n", i);
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
