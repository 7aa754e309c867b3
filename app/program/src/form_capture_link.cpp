/*
 * Passes the device list's two notices to the capture form, reached from the framework through its
 * application host.
 */
#include "form_capture_link.h"

#include "tlsdk/application_host.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/tl_application.h"

namespace {

tlsdk::ICaptureForm* captureForm() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  tlsdk::IApplicationHost* host = framework ? framework->host() : nullptr;
  return host ? host->captureForm() : nullptr;
}

}  // namespace

void FormCaptureLink::onChangeDelegate(bool startSearch) {
  if (tlsdk::ICaptureForm* form = captureForm()) form->onChangeDelegate(startSearch);
}

void FormCaptureLink::SetConnectingEquipment(tlcore::comm::Equipment* equipment) {
  tlsdk::ICaptureForm* form = captureForm();
  // This notice goes to the listener the form holds, not to the form itself, and a null equipment
  // is passed on like any other.
  tlsdk::IEquipmentDelegate* listener = form ? form->equipmentDelegate() : nullptr;
  if (listener) listener->SetConnectingEquipment(equipment);
}
