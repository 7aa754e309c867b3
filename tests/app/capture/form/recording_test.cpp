// Recording from the capture form over the test's own solver layer, a connected stand-in Drivara
// hub and a stand-in of the library's export (a file the test makes): the take named with the
// record settings dialog, its states, signals, sounds, icons and files; the refusals; and the
// shutter mode's keys.
#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "capture/global_shortcut.h"
#include "capture/sound_player.h"
#include "capture/vt_motion_capture_form.h"
#include "capture/vt_record_setting_dialog.h"
#include "capture_rig.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/application_host.h"
#include "tlsdk/tl_application.h"

namespace {

using capturetest::CaptureRig;
using hosttest::HostFrame;

// Counts the sounds played while a test lives, by file name.
struct Sounds {
  Sounds() {
    capture::setSoundPlayer([this](const QString& path) { played << path.section('/', -1); });
  }
  ~Sounds() { capture::setSoundPlayer(nullptr); }
  QStringList played;
};

QImage iconImage(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }
QImage resourceIcon(const char* name) {
  return iconImage(QIcon(QString(":/toolbar/resources/toolbar/MotionCapture/%1.png").arg(name)));
}

// A frame with one connected Drivara hub, a work directory of its own and the library's export
// file ready to be named.
struct Desk {
  Desk() {
    rig.Add(tlcore::comm::kDrivaraFamily, "d", true);
    QDir scratch = frame.scratch();
    scratch.mkpath("work");
    work = QDir(scratch.filePath("work"));
    frame.app()->recentRecorder()->openWorkDirectory(work.path(), QString());
    library = hosttest::makeFile(scratch, "library.raw", "raw bytes");
    rig.exportFile = library.toStdString();
    // The device-parameter store's view of the hub's actor.
    tlsdk::ParameterActor actor;
    actor.deviceFamily = 2;
    actor.combinationMode = 2;
    frame.backend().actors = {actor};
    form = std::make_unique<VTMotionCaptureForm>(nullptr, Qt::WindowFlags(), rig.Layer());
  }
  HostFrame frame;
  CaptureRig rig;
  QDir work;
  QString library;
  Sounds sounds;
  std::unique_ptr<VTMotionCaptureForm> form;
};

TEST(Recording, ATakeNamedInTheDialog) {
  Desk desk;
  VTMotionCaptureForm& form = *desk.form;
  QSignalSpy begun(&form, &VTMotionCaptureForm::OnBeginRecord);
  QSignalSpy ended(&form, &VTMotionCaptureForm::OnEndRecord);
  desk.frame.drive([](QDialog& dialog) {
    auto* settings = qobject_cast<VTRecordSettingDialog*>(&dialog);
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(settings->nameEdit()->text(), "Scene");
    dialog.accept();
    return dialog.result();
  });
  form.recordAction()->trigger();
  ASSERT_TRUE(form.IsRecording());
  const QString take = desk.work.filePath("Scene.raw");
  EXPECT_EQ(form.recordPath(), take);
  EXPECT_EQ(form.recordFolder(), desk.work.path());
  EXPECT_EQ(desk.frame.app()->recordState(), 1);
  ASSERT_EQ(begun.count(), 1);
  EXPECT_EQ(begun.at(0).at(0).toString(), take);
  EXPECT_EQ(desk.sounds.played, QStringList{"go.wav"});
  EXPECT_FALSE(form.connectAction()->isEnabled());
  EXPECT_FALSE(form.calibrateAction()->isEnabled());
  EXPECT_TRUE(form.disconnectAction()->isEnabled());
  EXPECT_TRUE(form.zeroAction()->isEnabled());
  EXPECT_TRUE(desk.work.exists("Scene.xml")) << "the device parameters beside the take";

  // The blink: the first take after the start shows the second blink picture first.
  form.OnRecord();
  EXPECT_EQ(iconImage(form.recordAction()->icon()), resourceIcon("Record3"));
  form.OnRecord();
  EXPECT_EQ(iconImage(form.recordAction()->icon()), resourceIcon("Record2"));
  form.OnRecord();

  int stopsWhenEnded = -1;
  QObject::connect(&form, &VTMotionCaptureForm::OnEndRecord,
                   [&] { stopsWhenEnded = desk.rig.exportsStopped; });
  form.recordAction()->trigger();
  EXPECT_FALSE(form.IsRecording());
  EXPECT_EQ(stopsWhenEnded, 1) << "the export stopped before the end was told";
  EXPECT_EQ(desk.frame.app()->recordState(), 0);
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.at(0).at(0).toString(), take);
  EXPECT_EQ(desk.sounds.played, (QStringList{"go.wav", "over.wav"}));
  EXPECT_EQ(hosttest::readAll(take), "raw bytes");
  EXPECT_FALSE(QFile::exists(desk.library));
  EXPECT_EQ(iconImage(form.recordAction()->icon()), resourceIcon("Record1"));
  EXPECT_TRUE(form.connectAction()->isEnabled());
  EXPECT_TRUE(form.calibrateAction()->isEnabled());
  EXPECT_EQ(desk.frame.app()->settings()->value("UserTrack/FileNameRecordset").toString(),
            "<" + desk.work.path() + "/Scene>");

  // The blink phase carries over to the next take.
  desk.library = hosttest::makeFile(desk.frame.scratch(), "library.raw", "second");
  desk.frame.drive([](QDialog& dialog) {
    dialog.accept();
    return dialog.result();
  });
  ASSERT_TRUE(form.BeginRecord(QString()));
  EXPECT_EQ(form.recordPath(), desk.work.filePath("Scene_1.raw"));
  form.OnRecord();
  EXPECT_EQ(iconImage(form.recordAction()->icon()), resourceIcon("Record2"));
  form.EndRecord();
}

// The record state runs 1, 2, 0 and the work directory follows a take named in another folder.
TEST(Recording, StatesAndWorkDirectory) {
  Desk desk;
  VTMotionCaptureForm& form = *desk.form;
  std::vector<int> states;
  const QString other = desk.frame.scratch().filePath("other");
  desk.frame.drive([&](QDialog& dialog) {
    auto* settings = qobject_cast<VTRecordSettingDialog*>(&dialog);
    settings->folderEdit()->setText(other);
    settings->nameEdit()->setText("walk");
    dialog.accept();
    return dialog.result();
  });
  ASSERT_TRUE(form.BeginRecord(QString()));
  states.push_back(desk.frame.app()->recordState());
  desk.rig.onStopExport = [&] { states.push_back(desk.frame.app()->recordState()); };
  QObject::connect(&form, &VTMotionCaptureForm::OnEndRecord,
                   [&] { states.push_back(desk.frame.app()->recordState()); });
  form.EndRecord();
  states.push_back(desk.frame.app()->recordState());
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 0}));
  EXPECT_TRUE(QFile::exists(other + "/walk.raw"));
  EXPECT_EQ(desk.frame.app()->recentRecorder()->workDirectory(), QDir(other));
}

// BeginRecord with a path: written there, the record folder kept as it was.
TEST(Recording, GivenPath) {
  Desk desk;
  VTMotionCaptureForm& form = *desk.form;
  const QString path = desk.frame.scratch().filePath("given.raw");
  ASSERT_TRUE(form.BeginRecord(path));
  EXPECT_TRUE(QFile::exists(desk.frame.scratch().filePath("given.xml")));
  EXPECT_EQ(form.recordFolder(), QString());
  form.EndRecord();
  EXPECT_EQ(hosttest::readAll(path), "raw bytes");
  EXPECT_EQ(desk.frame.app()->recentRecorder()->workDirectory(), desk.work)
      << "no folder named yet: the work directory stays";
}

// The refusals start nothing; a failed rename says where the take is.
TEST(Recording, Refusals) {
  struct Row {
    const char* name;
    std::function<void(Desk&)> setUp;
    QString path;  // relative to the scratch folder
    QStringList boxes;
  };
  const QString kQuestion =
      "Some paremeters will be locked during recording, are you ready to record?";
  const Row rows[] = {
      {"the take exists", [](Desk& d) { hosttest::makeFile(d.frame.scratch(), "old.raw"); },
       "old.raw", QStringList{kQuestion, "old.raw already exists."}},
      {"the library opens no file", [](Desk& d) { d.rig.exportFile.clear(); }, "take.raw",
       QStringList{kQuestion, "Recording can not start, because no file could be opened for it."}},
      {"the user declines", [](Desk& d) { d.frame.answer(QMessageBox::No); }, "take.raw",
       QStringList{kQuestion}},
      {"the dialog is cancelled",
       [](Desk& d) { d.frame.drive([](QDialog&) { return int(QDialog::Rejected); }); }, "",
       QStringList{kQuestion, "Record Settings"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Desk desk;
    row.setUp(desk);
    QSignalSpy begun(desk.form.get(), &VTMotionCaptureForm::OnBeginRecord);
    const QString path = row.path.isEmpty() ? QString() : desk.frame.scratch().filePath(row.path);
    EXPECT_FALSE(desk.form->BeginRecord(path));
    QStringList shown;
    for (const auto& box : desk.frame.boxes()) shown << (box.text.isEmpty() ? box.title : box.text);
    EXPECT_EQ(shown, row.boxes);
    EXPECT_FALSE(desk.form->IsRecording());
    EXPECT_EQ(desk.frame.app()->recordState(), 0);
    EXPECT_EQ(begun.count(), 0);
    EXPECT_TRUE(desk.form->connectAction()->isEnabled());
    EXPECT_TRUE(desk.sounds.played.isEmpty());
  }
}

TEST(Recording, NoDeviceActor) {
  HostFrame frame;
  CaptureRig rig;
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  EXPECT_FALSE(form.BeginRecord(frame.scratch().filePath("take.raw")));
  EXPECT_EQ(frame.boxTexts(), QStringList{"There is no device connecting."});
  form.EndRecord();
  EXPECT_EQ(frame.app()->recordState(), 0) << "EndRecord while idle does nothing";
}

TEST(Recording, RenameFailureNamesTheFile) {
  Desk desk;
  const QString path = desk.frame.scratch().filePath("gone/take.raw");
  QDir(desk.frame.scratch()).mkpath("gone");
  ASSERT_TRUE(desk.form->BeginRecord(path));
  QDir(desk.frame.scratch().filePath("gone")).removeRecursively();
  desk.form->EndRecord();
  ASSERT_FALSE(desk.frame.boxes().empty());
  EXPECT_EQ(
      desk.frame.boxes().back().text,
      QString("The recording could not be saved as %1. It is kept in %2.").arg(path, desk.library));
  EXPECT_EQ(desk.frame.boxes().back().title, "Error");
  EXPECT_TRUE(QFile::exists(desk.library)) << "the take is where the box says";
}

// Removing any actor during a recording ends it with the status warning.
TEST(Recording, ActorRemovedEndsIt) {
  Desk desk;
  ASSERT_TRUE(desk.form->BeginRecord(desk.frame.scratch().filePath("take.raw")));
  desk.rig.exts[0]->DestroyActors();
  EXPECT_FALSE(desk.form->IsRecording());
  EXPECT_EQ(desk.frame.app()->recordState(), 0);
}

// Shutter.

// The shutter mode is off at the start of each test, whatever an earlier one left.
void shutterOff() { tlsdk::TLApplication::instance()->host()->setShutterFlag(0); }

TEST(Shutter, TogglingTwiceRestores) {
  Desk desk;
  shutterOff();
  VTMotionCaptureForm& form = *desk.form;
  form.shutterAction()->trigger();
  EXPECT_EQ(desk.frame.app()->framework()->host()->shutterFlag(), 1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(form.recordKey(i), nullptr);
    ASSERT_NE(form.messageBoxKey(i), nullptr);
    EXPECT_EQ(form.messageBoxKey(i)->shortcut(), QKeySequence());
  }
  EXPECT_EQ(form.recordKey(0)->key(), QKeySequence(Qt::Key_Enter));
  EXPECT_EQ(form.recordKey(1)->key(), QKeySequence(Qt::Key_B));
  EXPECT_EQ(form.recordKey(2)->key(), QKeySequence(Qt::Key_Tab));
  EXPECT_EQ(form.recordKey(3)->key(), QKeySequence("ctrl+shift+B"));
  EXPECT_EQ(form.calibrateKey()->key(), QKeySequence(Qt::Key_Up));
  EXPECT_EQ(form.zeroKey()->key(), QKeySequence(Qt::Key_Down));
  EXPECT_EQ(iconImage(form.shutterAction()->icon()), resourceIcon("shuttor"));

  form.shutterAction()->trigger();
  EXPECT_EQ(desk.frame.app()->framework()->host()->shutterFlag(), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form.recordKey(i), nullptr);
    EXPECT_EQ(form.messageBoxKey(i), nullptr);
  }
  EXPECT_EQ(form.calibrateKey(), nullptr);
  EXPECT_EQ(form.zeroKey(), nullptr);
  EXPECT_EQ(iconImage(form.shutterAction()->icon()), resourceIcon("shuttor_dark"));
  // The flag alone decides: a call with any argument toggles.
  form.OnShuttor(false);
  EXPECT_EQ(desk.frame.app()->framework()->host()->shutterFlag(), 1);
  EXPECT_FALSE(form.shutterAction()->isChecked()) << "the tick follows only the clicks";
  form.OnShuttor(true);
}

// With no actor the remote's key warns; while the box is open each remote key closes it (posting
// Escape), and afterwards the keys record again.
TEST(Shutter, NoDataCanRecord) {
  HostFrame frame;
  CaptureRig rig;
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  shutterOff();
  form.OnShuttor(true);
  QLineEdit focus;
  focus.show();
  focus.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&focus));
  focus.setFocus();
  int boxes = 0;
  int escapes = 0;
  frame.app()->guiManager()->setModalRunner([&](QDialog&) {
    ++boxes;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(form.messageBoxKey(i)->shortcut(), form.recordKey(i)->key());
    }
    QSignalSpy closing(form.messageBoxKey(1), &GlobalShortcut::activated);
    QTest::keyClick(&focus, Qt::Key_B);
    EXPECT_EQ(closing.count(), 1);
    // The posted Escape reaches the focus widget.
    struct EscapeCount : QObject {
      int* count;
      explicit EscapeCount(int* c) : count(c) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          ++*count;
        }
        return false;
      }
    } counter(&escapes);
    focus.installEventFilter(&counter);
    QApplication::processEvents();
    focus.removeEventFilter(&counter);
    return int(QMessageBox::Ok);
  });
  emit form.recordKey(0)->activated();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(escapes, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.messageBoxKey(i)->shortcut(), QKeySequence());
  emit form.recordKey(2)->activated();
  EXPECT_EQ(boxes, 2) << "the record keys work again";
  form.OnShuttor(true);
}

// A take begun by the remote leaves the record state alone; one begun by BeginRecord and ended by
// the remote goes through the whole end.
TEST(Shutter, Takes) {
  {
    Desk desk;
    VTMotionCaptureForm& form = *desk.form;
    shutterOff();
    form.OnShuttor(true);
    QSignalSpy begun(&form, &VTMotionCaptureForm::OnBeginRecord);
    emit form.recordKey(1)->activated();  // the dialog is accepted with its proposal
    ASSERT_TRUE(form.IsRecording());
    EXPECT_EQ(desk.frame.app()->recordState(), 0);
    EXPECT_EQ(begun.count(), 0);
    EXPECT_TRUE(form.connectAction()->isEnabled());
    emit form.recordKey(0)->activated();
    EXPECT_FALSE(form.IsRecording());
    EXPECT_TRUE(desk.work.exists("Scene.raw"));
    EXPECT_EQ(desk.sounds.played, (QStringList{"go.wav", "over.wav"}));
    form.OnShuttor(true);
  }
  {
    Desk desk;
    VTMotionCaptureForm& form = *desk.form;
    shutterOff();
    form.OnShuttor(true);
    QSignalSpy ended(&form, &VTMotionCaptureForm::OnEndRecord);
    ASSERT_TRUE(form.BeginRecord(desk.frame.scratch().filePath("take.raw")));
    emit form.recordKey(3)->activated();
    EXPECT_FALSE(form.IsRecording());
    EXPECT_EQ(desk.frame.app()->recordState(), 0);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(form.connectAction()->isEnabled());
    EXPECT_TRUE(form.calibrateAction()->isEnabled());
    form.OnShuttor(true);
  }
}

// While a calibration begun by the remote's Up runs, Up acts as Enter and starts nothing more.
TEST(Shutter, CalibrationGuard) {
  HostFrame frame;
  CaptureRig rig;
  VTMotionCaptureForm form(nullptr, {}, rig.Layer());
  shutterOff();
  form.OnShuttor(true);
  int calibrations = 0;
  frame.app()->guiManager()->setModalRunner([&](QDialog&) {
    ++calibrations;  // the application refuses with a box: no device
    EXPECT_EQ(form.calibrationGuard(), 2);
    emit form.calibrateKey()->activated();  // a second Up
    return int(QMessageBox::Ok);
  });
  emit form.calibrateKey()->activated();
  EXPECT_EQ(calibrations, 1);
  EXPECT_EQ(form.calibrationGuard(), 0);
  frame.app()->guiManager()->setModalRunner([&](QDialog&) {
    ++calibrations;
    return int(QMessageBox::Ok);
  });
  emit form.calibrateKey()->activated();
  EXPECT_EQ(calibrations, 2) << "Up calibrates again afterwards";
  form.OnShuttor(true);
}

}  // namespace
