// The data visualiser's frame parser: cuts the library's BVH and calculation data frames into one
// value per joint, quantity and component and appends each to the history of its curve key on the
// plot. Only the frames of the followed actor (the avatar index in the frame's header) are taken,
// so that the curves of one actor never mix with another's.
//
// Threads: the frame handlers run on the thread that pushes data into the solver, inside the
// output pipe's list lock; they take only the plot's registry lock. The port is GUI-thread only;
// the rotation order and the followed avatar are written on the GUI thread and read by the
// handlers, so they are atomic.
#pragma once

#include <QObject>

#include <atomic>

#include "tlcore/solver/records.h"

class VTDataVlCanvasWidget;

class VTDataVlDelegate : public QObject {
  Q_OBJECT

 public:
  // The plot is the parent and outlives the parser.
  explicit VTDataVlDelegate(VTDataVlCanvasWidget* plot);

  // 0 BVH data frames, 1 calculation data frames.
  void setPort(int port) { port_ = port; }
  int port() const { return port_; }
  // The order of the three rotation values of a BVH joint (0 XZY … 5 ZYX); another value plots no
  // angle. 1 (YXZ) until the output settings announce theirs.
  void setRotationOrder(int order) { rotationOrder_.store(order); }
  int rotationOrder() const { return rotationOrder_.load(); }
  // The avatar whose frames are plotted; -1 takes every frame.
  void setAvatar(int avatar) { avatar_.store(avatar); }
  int avatar() const { return avatar_.load(); }

  // The listeners' handlers; frames too short for the layout they announce are ignored.
  void plotBvhFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize);
  void plotCalculationFrame(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize);

 private:
  VTDataVlCanvasWidget* plot_;
  int port_ = 0;
  std::atomic<int> rotationOrder_{1};
  std::atomic<int> avatar_{-1};
};
