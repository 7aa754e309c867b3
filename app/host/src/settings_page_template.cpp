/*
 * Lets settings pages reach the store, backend and GUI manager of the running TellurApplication,
 * which must exist before these calls.
 */
#include "host/settings_page_template.h"

#include "host/tellur_application.h"
#include "tlbase/vt_settings.h"

VTSettings& SettingsPageTemplate::settingsStore() {
  return *TellurApplication::instance()->settings();
}

HostBackend& SettingsPageTemplate::backend() { return *TellurApplication::instance()->backend(); }

VTGuiManager* SettingsPageTemplate::guiManager() {
  return TellurApplication::instance()->guiManager();
}
