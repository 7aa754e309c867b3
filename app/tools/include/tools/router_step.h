// The router-setting step of a Tamber hub's Wi-Fi set-up: checks the lengths of the SSID and the
// password, sends the router with the short or the long command, points the hub at this computer
// and asks the hub for its router again. The hub's answers go to its result listener (the router
// list), which completes the set-up.
//
//   QString password = dialog.password;    // the dialog's copy is cleared by the caller
//   tools::runRouterStep(hub, ssid, password, tools::RouterStepPath::RouterRow);
//
// Lengths are counted in bytes of the UTF-8 text, as the hub's fields hold them: an SSID of up to
// 32 bytes and a password of up to 30; an SSID under 27 bytes with a password under 18 goes with
// the short command, anything longer with the long one. Threads: the GUI thread only.
#pragma once

#include <QString>

namespace tlcore {
namespace comm {
class Equipment;
}
}  // namespace tlcore

namespace tools {

// The router row paths warn when this computer has no usable address; the manual input does not.
enum class RouterStepPath { RouterRow, ManualInput };

constexpr int kMaxSsidBytes = 32;
constexpr int kMaxPasswordBytes = 30;
constexpr int kShortSsidBytes = 27;      // shorter SSIDs may go with the short command
constexpr int kShortPasswordBytes = 18;  // shorter passwords may go with the short command

// Returns true when the router was sent. The password is cleared before it returns, whatever
// happened.
bool runRouterStep(tlcore::comm::Equipment* hub, const QString& ssid, QString& password,
                   RouterStepPath path);

}  // namespace tools
