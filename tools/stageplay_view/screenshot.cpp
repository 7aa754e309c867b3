/*
 * Draws the 3D view at a fixed pace from a timer inside the Qt event loop, and saves the last
 * drawn frame as a PNG. The factory's frame count, which the feeding thread raises, tells the
 * timer when solved frames have begun to arrive. Every way out goes through quitting the loop,
 * except the two checks made before it starts.
 */
#include "stageplay_view/screenshot.h"

#include <QApplication>
#include <QImage>
#include <QTextStream>
#include <QTimer>
#include <chrono>

#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "render_window.h"
#include "window_shown.h"

namespace stageplay_view {
namespace {

// Simulating the suit and holding the calibration postures come before the first solved frame.
constexpr std::chrono::minutes kFirstFrameLimit{5};
// Qt lays the window out and the X server shows it first.
constexpr int kShownLimitMs = 10000;

}  // namespace

int runScreenshot(const ViewPlayerFactory& factory, const ClipFeed& feed, const QSize& viewSize,
                  int frames, const QString& path) {
  QTextStream err(stderr);
  auto* window = static_cast<Viewra::QTWidgetRenderSingleThread*>(
      Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread());
  if (window == nullptr || window->glWidget() == nullptr) {
    err << "stageplay_view: the render window has no OpenGL view\n";
    return 1;
  }
  window->frameTimer().stop();
  if (!Viewra::waitUntilShown(*window->glWidget(), viewSize, kShownLimitMs)) {
    err << "stageplay_view: the display did not show the view at its size\n";
    return 1;
  }

  // Failure is the preset, so a loop that ends before the image is saved, for whatever cause,
  // returns 1.
  int status = 1;
  int drawn = 0;
  const auto limit = std::chrono::steady_clock::now() + kFirstFrameLimit;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (feed.failed() || (factory.framesShown() == 0 && std::chrono::steady_clock::now() > limit)) {
      err << "stageplay_view: no solved frame arrived\n";
      QApplication::quit();
      return;
    }
    // Draws before the first solved frame don't count. With frames = 3, two counted ticks only
    // draw and the third makes the grab.
    if (factory.framesShown() > 0) ++drawn;
    if (drawn < frames) {
      window->drawFrame();
      return;
    }
    tick.stop();
    // The grab is requested before the draw that fills it and taken after.
    window->glWidget()->requestFrameGrab();
    window->drawFrame();
    const QImage shot = window->glWidget()->takeFrameGrab();
    if (shot.isNull() || !shot.save(path, "PNG")) {
      err << "stageplay_view: cannot write " << path << "\n";
    } else {
      QTextStream(stdout) << path << ": " << shot.width() << " x " << shot.height() << "\n";
      status = 0;
    }
    QApplication::quit();
  });
  tick.start(Viewra::QTWidgetRenderSingleThread::kFrameIntervalMs);
  QApplication::exec();
  return status;
}

}  // namespace stageplay_view
