/*
 * Supplies the two device dialogs as plain function pointers in a tlsdk::DeviceTools, so the
 * caller can create the device list or run the picker without knowing their classes.
 */
#include "tools/device_list_tools.h"

#include "tools/candidate_actors_dlg.h"
#include "tools/vt_candidate_actor_list.h"

namespace {

// Keeps the holder's listener pointing at a live object: the embedded list gives the previous
// listener back when it goes.
QWidget* createDeviceList(QWidget* parent, int addressColumnWidth) {
  auto* list = new vtCandidateActorList(parent);
  list->SetListMode(vtCandidateActorList::kEquipmentsMode);
  list->SetAddressColumnWidth(addressColumnWidth);
  tlcore::EquipmentsManagerExt* holder = list->GetEquipmentsHolder();
  // Converted while the list is whole: destroyed is emitted from the QObject destructor, when the
  // derived part is already gone. The handler therefore only compares this pointer.
  tlcore::EquipmentsManagerExt::IEquipmentsDelegate* asListener = list;
  tlcore::EquipmentsManagerExt::IEquipmentsDelegate* previous = holder->SetDelegate(list);
  QObject::connect(list, &QObject::destroyed, [holder, asListener, previous] {
    // If another listener has been set since, it stays in place.
    if (holder->GetDelegate() == asListener) holder->SetDelegate(previous);
  });
  list->Refresh();
  return list;
}

int execDevicePicker(QWidget* parent) {
  auto* picker = new CandidateActorsDlg(parent, std::map<int, int>());
  const int result = picker->Exec();
  // Exec has returned by now, so its result is copied out before the dialog goes.
  delete picker;
  return result;
}

}  // namespace

tlsdk::DeviceTools deviceListTools() {
  tlsdk::DeviceTools tools;
  tools.createDeviceList = createDeviceList;
  tools.execDevicePicker = execDevicePicker;
  return tools;
}
