#include "tools/router_step.h"

#include <QCoreApplication>
#include <QDebug>

#include <string>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tools_ui.h"

namespace tools {

namespace {

constexpr int kInformationBox = 0;
constexpr int kWarningBox = 2;

QString translated(const char* text) {
  return QCoreApplication::translate("vtCandidateActorList", text);
}

// Overwrites the bytes before they are freed, so that no copy of the password stays in memory.
void wipe(std::string& text) {
  text.assign(text.size(), '\0');
  text.clear();
}

}  // namespace

bool runRouterStep(tlcore::comm::Equipment* hub, const QString& ssid, QString& password,
                   RouterStepPath path) {
  // The hub's fields hold bytes: lengths are those of the UTF-8 text (the local 8-bit encoding
  // here), which is what the hub receives.
  std::string ssidBytes = ssid.toUtf8().toStdString();
  std::string passwordBytes = password.toUtf8().toStdString();
  password.fill(QChar(0));
  password.clear();
  auto* helper = hub ? dynamic_cast<tlcore::comm::TamberHelper*>(hub->GetHelper()) : nullptr;
  bool sent = false;
  if (static_cast<int>(ssidBytes.size()) > kMaxSsidBytes) {
    showToolsMessage(
        translated("We can't support such a long SSID.Make it less than 32 characters."),
        kInformationBox);
  } else if (static_cast<int>(passwordBytes.size()) > kMaxPasswordBytes) {
    showToolsMessage(
        translated("We can't support such a long PassWord.Make it less than 30 characters."),
        kInformationBox);
  } else if (helper != nullptr) {
    const bool isShort = static_cast<int>(ssidBytes.size()) < kShortSsidBytes &&
                         static_cast<int>(passwordBytes.size()) < kShortPasswordBytes;
    // The log names the router, never its password.
    qDebug().noquote() << "[wifi setup] router" << QString::fromStdString(ssidBytes)
                       << (isShort ? "(short command)" : "(long command)");
    if (isShort)
      helper->SetWifiRouter(ssidBytes, passwordBytes);
    else
      helper->SetWifiRouterLong(ssidBytes, passwordBytes);
    sent = true;
    if (!helper->SetHostAddressToThisComputer() && path == RouterStepPath::RouterRow)
      showToolsMessage(translated("There's no available net address!"), kWarningBox);
    helper->QueryWifiRouterInfo();
  }
  wipe(passwordBytes);
  return sent;
}

}  // namespace tools
