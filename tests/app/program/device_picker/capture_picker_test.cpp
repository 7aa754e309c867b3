// The capture form and the device tools wired as the program wires them (installProgramParts),
// over the real library and a simulated Kinode Pro hub on a pseudo-terminal named in the settings:
// the capture tool bar's Connect opens the real "Equipment list" picker with the hub's row, and the
// row's Connect makes the capture form's equipment listener every equipment's listener under the
// "Searching" hint, names the hub as the equipment being connected and connects it; the hub's
// result then reaches that listener, which takes the hint down, and the hub's actor appears. The
// library lives once per process, so the application's whole life runs in one test.
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "capture/equipment_delegate_impl.h"
#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host_frame.h"
#include "host_link.h"
#include "program/program_parts.h"
#include "suitsim/device/device.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tools/candidate_actors_dlg.h"
#include "tools/vt_candidate_actor_list.h"

namespace {

namespace ts = tlcore::solver;

bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

int heard(const suitsim::Device& hub, const std::string& name) {
  int count = 0;
  for (const suitsim::HostCommand& c : hub.status().commands) count += c.name == name;
  return count;
}

// Saves what the widget shows when TK_SHOTS_DIR names a folder (screenshots for people; the test
// checks the numbers itself).
void shot(QWidget& widget, const char* name) {
  const QString folder = qEnvironmentVariable("TK_SHOTS_DIR");
  if (folder.isEmpty()) return;
  QCoreApplication::processEvents();
  widget.grab().save(folder + "/wiring-" + name + ".png");
}

// What the picker's Connect left behind, seen before any result of the hub could arrive.
struct AtTheClick {
  bool clicked = false;
  bool pickerHidden = false;
  bool searching = false;
  int listenedByForm = 0;
  int equipments = 0;
  tlcore::comm::Equipment* connecting = nullptr;
  QString rowText;
};

TEST(ProgramDevicePicker, ConnectOpensThePickerWhoseRowConnectsTheHubForTheCaptureForm) {
  suitsim::DeviceOptions hubOptions;
  hubOptions.loop = true;
  suitsim::Device hub(hubOptions, devicetest::ShortRecording(), suitsim::openPseudoTerminal());
  // Only the ports named in the settings: the machine's own are never probed here.
  tlcore::comm::EquipmentsManager equipments(tlcore::comm::internal::ListExtraPorts);
  TellurApplication* app = TellurApplication::instance();
  installProgramParts(*app);
  // The program's parts with the solver backend over this test's equipments manager; the standard
  // modules keep the window off OpenGL.
  hosttest::HostFrame frame(false, tlsdk::standardModuleTable(),
                            std::make_unique<SolverBackend>(QString(), &equipments));
  app->settings()->setValue(tlcore::comm::internal::ExtraSerialPortsKey(),
                            QStringList{QString::fromStdString(hub.path())});
  app->settings()->sync();
  ASSERT_TRUE(app->Start());
  HostBackend* backend = app->backend();
  EXPECT_TRUE(app->settings()->boolValue("Settings/General/EnableWifi", true));

  auto* form = qobject_cast<VTMotionCaptureForm*>(app->mainWindow()->captureForm());
  ASSERT_NE(form, nullptr);
  auto* listener = dynamic_cast<EquipmentIDelegateimpl*>(form->equipmentDelegate());
  ASSERT_NE(listener, nullptr);
  tlcore::EquipmentsManagerExt* bridge = tlcore::EquipmentsManagerExt::GetInstance();
  EXPECT_EQ(bridge->GetDelegate(),
            static_cast<tlcore::EquipmentsManagerExt::IEquipmentsDelegate*>(listener));
  QVector<tlcore::EquipmentExt*> listed;
  ASSERT_TRUE(waitFor([&] {
    listed.clear();
    bridge->GetEquipments(listed);
    return listed.size() == 1 && listed[0] != nullptr;
  }));
  tlcore::comm::Equipment* device = listed[0]->GetEquipment();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetPortName(), hub.path());
  EXPECT_TRUE(listed[0]->GetDeviceActors().isEmpty());
  EXPECT_FALSE(backend->hasDeviceActor());

  VTGuiManager* gui = app->guiManager();
  AtTheClick seen;
  bool listing = false;
  bool pickerListens = false;
  frame.drive([&](QDialog& shown) {
    auto* picker = qobject_cast<CandidateActorsDlg*>(&shown);
    if (picker == nullptr) return -1;
    picker->show();
    EXPECT_EQ(picker->windowTitle(), "Equipment list");
    EXPECT_EQ(picker->parentWidget(), app->mainWindow());
    pickerListens = bridge->GetDelegate() ==
                    static_cast<tlcore::EquipmentsManagerExt::IEquipmentsDelegate*>(picker->List());
    vtCandidateActorList* list = picker->List();
    QPushButton* connectButton = nullptr;
    listing = waitFor([&] {
      // The hub's row, under the serial number its identity reply gives (serial 1).
      if (list->topLevelItemCount() != 1) return false;
      if (list->topLevelItem(0)->text(vtCandidateActorList::kTextColumn) != "KCH01000001") {
        return false;
      }
      connectButton = qobject_cast<QPushButton*>(list->itemWidget(list->topLevelItem(0), 2));
      return connectButton != nullptr;
    });
    if (!listing) return -2;
    seen.rowText = list->topLevelItem(0)->text(vtCandidateActorList::kTextColumn);
    EXPECT_EQ(connectButton->text(), "Connect");
    shot(*picker, "picker");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    seen.clicked = true;
    seen.pickerHidden = !picker->isVisible();
    seen.searching = gui->isSearchingHintShown();
    seen.connecting = listener->connectingEquipment();
    QVector<tlcore::EquipmentExt*> now;
    bridge->GetEquipments(now);
    seen.equipments = now.size();
    for (tlcore::EquipmentExt* equipment : now) {
      seen.listenedByForm +=
          equipment->GetDelegate() == static_cast<tlcore::EquipmentExt::IDelegate*>(listener);
    }
    return picker->result();
  });
  form->connectAction()->trigger();

  ASSERT_TRUE(listing) << "the hub got a row with its Connect button";
  EXPECT_TRUE(pickerListens) << "the picker's list was the bridge's listener while open";
  EXPECT_EQ(seen.rowText, "KCH01000001");
  ASSERT_TRUE(seen.clicked);
  EXPECT_TRUE(seen.pickerHidden);
  // onChangeDelegate(true): the form's listener hears every equipment, under the searching hint.
  EXPECT_EQ(seen.equipments, 1);
  EXPECT_EQ(seen.listenedByForm, 1);
  EXPECT_TRUE(seen.searching);
  // SetConnectingEquipment: the listener knows the hub it waits for.
  EXPECT_EQ(seen.connecting, device);
  // The picker was the one modal run, through the GUI manager's runner; no box was asked.
  ASSERT_EQ(frame.boxes().size(), 1u) << frame.boxTexts().join('|').toStdString();
  EXPECT_EQ(frame.boxes()[0].title, "Equipment list");

  // The picker gone, the bridge's listener is the form's again.
  EXPECT_EQ(bridge->GetDelegate(),
            static_cast<tlcore::EquipmentsManagerExt::IEquipmentsDelegate*>(listener));
  // The hub connects: its result reaches the form's listener, which takes the hint down and
  // forgets the hub, and the hub's actor streams live.
  EXPECT_TRUE(waitFor([&] { return heard(hub, "lts-connect") == 1; })) << "the row's Connect";
  EXPECT_TRUE(waitFor([&] { return backend->hasDeviceActor(); }));
  EXPECT_TRUE(waitFor([&] { return !gui->isSearchingHintShown(); })) << "the result took it down";
  EXPECT_EQ(listener->connectingEquipment(), nullptr);
  EXPECT_EQ(ts::CoreSolver::GetInstance()->GetRunningMode(), ts::CoreSolver::kLive);
  listed.clear();
  bridge->GetEquipments(listed);
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0]->GetDeviceActors().size(), 1);
  EXPECT_EQ(listed[0]->GetDelegate(), static_cast<tlcore::EquipmentExt::IDelegate*>(listener));
  EXPECT_EQ(heard(hub, "lts-connect"), 1) << "connected once, by the row alone";
}

}  // namespace
