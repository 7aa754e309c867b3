// Types shared by the broadcaster on the GUI thread and its worker thread.
#pragma once

#include <QString>
#include <QStringList>

#include "tlcore/comm/equipment/net_address.h"

// What the worker thread needs to open one channel. Passed by blocking queued signals only.
struct SettingsParam {
  bool open = false;
  int protocol = 0;  // 0 TCP servers, 1 UDP sockets
  int blockType = 0;
  QStringList targets;  // "address:client port" per UDP target
  NetAddress local;
};

// Receivers of frame copies on the worker thread.
class IBvhFrameDelegate {
 public:
  virtual ~IBvhFrameDelegate() = default;
  virtual void onBvhFrame(const char* frame, int size, unsigned actorTag) = 0;
};

class IQvxFrameDelegate {
 public:
  virtual ~IQvxFrameDelegate() = default;
  virtual void onQvxFrame(const char* frame, int size) = 0;
};
