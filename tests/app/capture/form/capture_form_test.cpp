#include <algorithm>
#include <functional>

#include <QBoxLayout>
#include <QDomDocument>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/device_actor_control.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/tl_application.h"
#include "widgets/q_tool_bar_ex.h"

namespace {

using hosttest::HostFrame;

// The main window's capture form: the capture workflow's, which the test program installs as the
// program does.
VTMotionCaptureForm* captureForm(HostFrame& frame) {
  return qobject_cast<VTMotionCaptureForm*>(frame.window()->captureForm());
}

// The content row: the form layout's last item holds it.
QBoxLayout* contentRow(VTMotionCaptureForm* form) {
  auto* column = qobject_cast<QBoxLayout*>(form->layout());
  QWidget* content = column->itemAt(column->count() - 1)->widget();
  return qobject_cast<QBoxLayout*>(content->layout());
}

TEST(CaptureForm, Layout) {
  HostFrame frame;
  VTMotionCaptureForm* form = captureForm(frame);
  ASSERT_NE(form, nullptr);
  QToolBar* capture = form->captureToolBar();
  EXPECT_EQ(capture->objectName(), "MotionCaptureToolBar");
  EXPECT_STREQ(capture->metaObject()->className(), "QToolBarEx");
  EXPECT_EQ(capture->orientation(), Qt::Vertical);
  EXPECT_EQ(capture->iconSize(), QSize(32, 32));
  EXPECT_EQ(capture->windowTitle(), "&Motion Capture Toolbar");
  EXPECT_EQ(form->sceneToolBar(), nullptr);

  QBoxLayout* row = contentRow(form);
  ASSERT_NE(row, nullptr);
  auto* scene = new QLabel("scene");
  auto* second = new QLabel("second");
  form->InsertCentralWidget(scene);
  form->InsertCentralWidget(second);
  EXPECT_EQ(row->itemAt(0)->widget(), second);
  EXPECT_EQ(row->itemAt(1)->widget(), scene);
  EXPECT_EQ(row->itemAt(row->count() - 1)->widget(), capture) << "the capture tool bar stays right";

  auto* sceneBar = new QToolBarEx("Scene");
  form->SetSceneToolBar(sceneBar);
  EXPECT_EQ(form->sceneToolBar(), sceneBar);
  EXPECT_EQ(form->layout()->itemAt(0)->widget(), sceneBar) << "above the content row";
}

TEST(CaptureForm, RecordingNeedsADevice) {
  HostFrame frame;
  VTMotionCaptureForm* form = captureForm(frame);
  EXPECT_FALSE(form->BeginRecord(QString()));
  EXPECT_EQ(frame.boxTexts(), QStringList{"There is no device connecting."});
  EXPECT_EQ(frame.boxes().back().title, "Warning");
  EXPECT_FALSE(form->IsRecording());
  form->EndRecord();
  EXPECT_EQ(frame.app()->recordState(), 0);
}

}  // namespace

namespace {

using tlsdk::ParameterActor;

ParameterActor deviceActor(int index) {
  ParameterActor actor;
  actor.avatarIndex = index;
  actor.deviceFamily = 0;
  actor.combinationMode = 2;
  return actor;
}

// Every refusal leaves the form idle, starts nothing and writes nothing beside the recording.
TEST(CaptureForm, RecordingRefusals) {
  struct Row {
    const char* name;
    std::function<void(HostFrame&)> setUp;
    QString path;
    QStringList boxes;
    bool startAsked;
  };
  const QString kQuestion =
      "Some paremeters will be locked during recording, are you ready to record?";
  const Row rows[] = {
      {"an actor without a supported combination",
       [](HostFrame& f) {
         f.backend().deviceActor = true;
         f.backend().withoutCombination = QStringList{"Char01", "Char02"};
       },
       "take.raw",
       {"Recording can not start, because actor Char01 is not in a supported combination mode."},
       false},
      {"the user declines",
       [](HostFrame& f) {
         f.backend().deviceActor = true;
         f.answer(QMessageBox::No);
       },
       "take.raw",
       {kQuestion},
       false},
      {"no path to record into",
       [](HostFrame& f) { f.backend().deviceActor = true; },
       "",
       {kQuestion},
       false},
      {"the recording cannot start",
       [](HostFrame& f) {
         f.backend().deviceActor = true;
         f.backend().recordingStarts = false;
       },
       "take.raw",
       {kQuestion},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    row.setUp(frame);
    VTMotionCaptureForm* form = captureForm(frame);
    QSignalSpy begun(form, &VTMotionCaptureForm::OnBeginRecord);
    const QString path = row.path.isEmpty() ? QString() : frame.scratch().filePath(row.path);
    EXPECT_FALSE(form->BeginRecord(path));
    EXPECT_EQ(frame.boxTexts(), row.boxes);
    EXPECT_FALSE(form->IsRecording());
    EXPECT_EQ(frame.app()->recordState(), 0);
    EXPECT_EQ(begun.count(), 0);
    const auto& calls = frame.backend().calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startRecording " + path.toStdString()),
              row.startAsked ? 1 : 0);
    EXPECT_FALSE(frame.scratch().exists("take.xml"));
  }
}

// A recording runs from BeginRecord to EndRecord with the record states 1, 2 and 0, writes every
// actor's device parameters beside itself and makes its folder the work directory.
TEST(CaptureForm, RecordingStartsAndEnds) {
  HostFrame frame;
  hosttest::RecordingBackend& backend = frame.backend();
  backend.deviceActor = true;
  backend.actors = {deviceActor(0), deviceActor(1)};
  // The two devices' own parameters, as the parameter panels leave them.
  tlsdk::DeviceParameterStore* store = frame.app()->framework()->deviceParameters();
  for (int i = 0; i < 2; ++i) {
    store->beginWrite(deviceActor(i));
    store->setInt("hipH", 10 + i);
    store->endWrite();
  }
  QDir takes = frame.scratch();
  ASSERT_TRUE(takes.mkpath("takes"));
  takes.cd("takes");
  const QString path = takes.filePath("take.raw");

  VTMotionCaptureForm* form = captureForm(frame);
  QSignalSpy begun(form, &VTMotionCaptureForm::OnBeginRecord);
  QSignalSpy ended(form, &VTMotionCaptureForm::OnEndRecord);
  ASSERT_TRUE(form->BeginRecord(path));
  EXPECT_TRUE(form->IsRecording());
  EXPECT_EQ(frame.app()->recordState(), 1);
  ASSERT_EQ(begun.count(), 1);
  EXPECT_EQ(begun.at(0).at(0).toString(), path);
  EXPECT_FALSE(form->BeginRecord(path)) << "one recording at a time";

  QDomDocument sidecar;
  ASSERT_TRUE(sidecar.setContent(hosttest::readAll(takes.filePath("take.xml"))));
  const QDomNodeList actorElements = sidecar.documentElement().elementsByTagName("actor");
  ASSERT_EQ(actorElements.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QDomElement actor = actorElements.at(i).toElement();
    EXPECT_EQ(actor.attribute("index"), QString::number(i));
    EXPECT_EQ(actor.firstChildElement("param").attribute("key"), "hipH");
    EXPECT_EQ(actor.firstChildElement("param").text(), QString::number(10 + i));
  }

  int stateWhileStopping = -1;
  backend.onStopRecording = [&] { stateWhileStopping = frame.app()->recordState(); };
  form->EndRecord();
  EXPECT_EQ(stateWhileStopping, 2);
  EXPECT_EQ(frame.app()->recordState(), 0);
  EXPECT_FALSE(form->IsRecording());
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.at(0).at(0).toString(), path);
  EXPECT_EQ(frame.app()->recentRecorder()->workDirectory(), takes);

  form->EndRecord();
  EXPECT_EQ(ended.count(), 1) << "nothing runs any more";
  const auto& calls = backend.calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopRecording"), 1);
}

}  // namespace

namespace {

// The actor rows' commands reach the device layer with the row's actor; the actor is only passed
// on, never looked into, so any address stands for one here.
TEST(ActorRowCommands, ReachTheDeviceLayerWithTheActor) {
  HostFrame frame;
  int stand = 0;
  auto* actor = reinterpret_cast<tlcore::DeviceActor*>(&stand);
  auto* status = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
  ASSERT_NE(status, nullptr);
  const auto commandsOf = [&frame] {
    std::vector<std::string> commands;
    for (const std::string& call : frame.backend().calls) {
      if (call.rfind("sendPower", 0) == 0 || call.rfind("reconnect", 0) == 0 ||
          call.rfind("zeroOut", 0) == 0) {
        commands.push_back(call);
      }
    }
    return commands;
  };

  tlsdk::DeviceActorControl control(actor);
  for (int mode : {0, 1, 2, 7}) control.sendPowerCommand(mode);
  control.zeroOut();
  control.reconnect();
  EXPECT_EQ(status->currentText(), "Reconnecting");
  frame.app()->settings()->setValue("Settings/Advanced/gyroType", 5);
  control.reconnect();
  // The form's own commands, as the capture tool bar will call them.
  captureForm(frame)->ZeroOutActor(nullptr);
  captureForm(frame)->ReconnectActor(nullptr);
  tlsdk::DeviceActorControl(nullptr).sendPowerCommand(1);

  EXPECT_EQ(commandsOf(),
            (std::vector<std::string>{"sendPowerCommand 0", "sendPowerCommand 1",
                                      "sendPowerCommand 2", "sendPowerCommand 7", "zeroOutActor",
                                      "reconnectDevice 2", "reconnectDevice 5"}))
      << "the stored gyro type, 2 by default; no actor, no command";
  EXPECT_EQ(frame.backend().commandedActors, std::vector<tlcore::DeviceActor*>(7, actor));
  EXPECT_TRUE(frame.boxes().empty()) << "nothing waits for the user";
}

}  // namespace
