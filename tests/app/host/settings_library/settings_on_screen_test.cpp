// The settings dialog on an X display, over the real library with a recording of the simulated
// suit open (recording_main.cpp makes it and puts it on the command line): a screenshot of each of
// the four pages, whose texts and fields are checked from the widgets on screen, and a rotation
// order applied with "OK" that the library's next BVH header text uses. The library lives once per
// process, so everything runs in one test.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "gl_driver_pin.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_shortcut_manager.h"
#include "settings_fixture.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"
#include "widgets/qkeysequenceeditex.h"

namespace {

namespace ts = tlcore::solver;

// What a user reads in the page as it is on screen: every visible label, box title, check box,
// field, list and button, in the order of the page's widgets. Labels without text are left out.
QStringList shownContent(QWidget* page) {
  QStringList content;
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (!label->text().isEmpty()) content << "label " + label->text();
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      content << "group " + box->title();
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      content << QString("check %1 %2").arg(check->text(), check->isChecked() ? "[x]" : "[ ]");
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      content << "button " + button->text();
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
      content << "list " + list->currentText();
    } else if (auto* keys = qobject_cast<qkeysequenceeditex*>(widget)) {
      content << "key " + keys->item()->text(0) + " = " + keys->keySequence().toString();
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      if (!qobject_cast<QKeySequenceEdit*>(field->parentWidget()))
        content << "field " + field->text();
    }
  }
  return content;
}

// The dialog as the X server shows it, saved beside the test program.
void screenshot(VTSettingsDlg& dialog, const QString& name) {
  QApplication::processEvents();
  const QPixmap shot = dialog.screen()->grabWindow(dialog.winId());
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), dialog.size());
  const QDir folder(QCoreApplication::applicationDirPath() + "/settings_screens");
  QDir().mkpath(folder.path());
  EXPECT_TRUE(shot.save(folder.filePath(name + ".png")));
}

// The rotation channels of every joint of the text, each as the line gives them.
QStringList rotationChannels(const std::string& text) {
  QStringList orders;
  for (const QString& line : QString::fromStdString(text).split('\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith("CHANNELS")) continue;
    orders << trimmed.section(' ', -3);
  }
  orders.removeDuplicates();
  return orders;
}

std::vector<std::string> headerTexts() {
  std::vector<std::string> texts;
  ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
  for (int i = 0; i < actors->GetActorCount(); ++i) {
    const char* text = CkGetBvhInheritanceTxt(actors->GetActor(i)->GetAvatarIndex());
    texts.emplace_back(text ? text : "");
  }
  return texts;
}

TEST(SettingsOnScreen, TheFourPagesAndARotationOrderTheLibraryUses) {
  // The X platform loads the GL driver; it stays loaded until the end (gl_driver_pin.h).
  testsupport::pinGlDriver();
  // This computer's address, as the General page shows it, is one the test gives.
  NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>{"192.0.2.10"}; });
  // No serial port of the machine is probed.
  tlcore::comm::EquipmentsManager equipments(tlcore::comm::internal::ListExtraPorts);
  const QString recording = QCoreApplication::arguments().value(1);
  ASSERT_TRUE(QFileInfo(recording).isFile());
  {
    hosttest::HostFrame frame(false, tlsdk::standardModuleTable(),
                              std::make_unique<SolverBackend>(QString(), &equipments));
    TellurApplication* app = frame.app();
    ASSERT_TRUE(app->Start());
    ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
    ASSERT_TRUE(QTest::qWaitFor([actors] { return actors->GetActorCount() > 0; }, 30000));
    for (const std::string& text : headerTexts()) {
      EXPECT_EQ(rotationChannels(text), QStringList{"Yrotation Xrotation Zrotation"});
    }

    QStringList shortcutRows;
    for (const ShortcutRecord& record : app->shortcutManager()->shortcuts()) {
      shortcutRows << "key " + record.description() + " = " + record.shortcut->key().toString();
    }
    const int result = settingstest::openSettings(frame, [&](VTSettingsDlg& dialog) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      EXPECT_EQ(settingstest::sectionTitles(dialog),
                (QStringList{"General", "Output Format", "Shortcuts", "Advanced"}));

      screenshot(dialog, "1-general");
      EXPECT_EQ(shownContent(settingstest::shownPage(dialog)),
                (QStringList{"group Kinode Host Address", "label IP:", "field 192.0.2.10",
                             "label Port:", "field 7009"}));

      settingstest::selectSection(dialog, "Output Format");
      screenshot(dialog, "2-output-format");
      EXPECT_EQ(
          shownContent(settingstest::shownPage(dialog)),
          (QStringList{"group BVH Data", "list 1", "list YXZ", "check Displacement [x]",
                       "check Reference [ ]",
                       "label Frequency reducing:", "label Rotation:", "group Calculation Data",
                       "list Sensor global", "list Sensor local", "list Sensor local",
                       "label Quaternion:", "label Acceleration:", "label Angular velocity:"}));

      settingstest::selectSection(dialog, "Shortcuts");
      screenshot(dialog, "3-shortcuts");
      QWidget* shortcuts = settingstest::shownPage(dialog);
      EXPECT_EQ(shownContent(shortcuts), shortcutRows + QStringList{"button Set default"});
      auto* tree = settingstest::control<QTreeWidget>(*shortcuts, "treeWidget");
      EXPECT_EQ(tree->headerItem()->text(0), "Function");
      EXPECT_EQ(tree->headerItem()->text(1), "Key");

      settingstest::selectSection(dialog, "Advanced");
      screenshot(dialog, "4-advanced");
      EXPECT_EQ(shownContent(settingstest::shownPage(dialog)),
                (QStringList{"group Contact Optimization Level", "label Level", "list 2"}));

      settingstest::selectSection(dialog, "Output Format");
      settingstest::choose(settingstest::control<QComboBox>(dialog, "mRotation"), "ZXY");
      settingstest::clickOk(dialog);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(app->settings()->value("Settings/OutputFormat/Rotation").toInt(), 4);
    const std::vector<std::string> texts = headerTexts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
      EXPECT_EQ(rotationChannels(text), QStringList{"Zrotation Xrotation Yrotation"});
    }
  }
  NetAddress::SetLocalAddressProvider(nullptr);
}

}  // namespace
