// The screenshot run of stageplay_view: the tool draws the frames itself and keeps the last.
#pragma once

#include <QSize>
#include <QString>

#include "stageplay_view/clip_feed.h"
#include "stageplay_view/player_factory.h"

namespace stageplay_view {

// Waits until the X server shows the view at its size, then draws a frame every 30 ms (the render
// window's own pace, its timer stopped) and, once the view has drawn `frames` frames since the
// first solved frame arrived, writes the last one to path. Returns the exit status: 0 written, 1
// when the view, the feed or the file failed (said on stderr). Runs the Qt event loop until then.
int runScreenshot(const ViewPlayerFactory& factory, const ClipFeed& feed, const QSize& viewSize,
                  int frames, const QString& path);

}  // namespace stageplay_view
