/*
 * Lets a test act as the user of the settings dialog. openSettings triggers the menu action and
 * runs the caller's function while the dialog is shown; the section, page and button helpers work
 * on that open dialog, finding its controls by object name. A missing control, section or menu
 * entry becomes a test failure instead of a null dereference. The message helpers read what the
 * frame recorded.
 */
#include "settings_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "host/main_window.h"

namespace settingstest {

int openSettings(hosttest::HostFrame& frame, std::function<void(VTSettingsDlg&)> user) {
  QMenu* file = frame.window()->findChild<QMenu*>("File");
  QAction* settings = nullptr;
  if (file) {
    for (QAction* action : file->actions()) {
      // The text is compared with its mnemonic ampersand, which QAction::text() keeps.
      if (action->text() == "Se&ttings...") settings = action;
    }
  }
  if (!settings) {
    ADD_FAILURE() << "no File > Se&ttings...";
    return -1;
  }
  int result = -1;
  bool ran = false;
  // The handler must be in place before the trigger below. It writes to locals by reference, so it
  // has to run within trigger(), and `ran` shows whether it did.
  frame.drive([&](QDialog& shown) {
    auto* dialog = qobject_cast<VTSettingsDlg*>(&shown);
    if (!dialog) {
      ADD_FAILURE() << "not the settings dialog";
      return static_cast<int>(QDialog::Rejected);
    }
    ran = true;
    dialog->show();
    // Delivers the events posted by show() before the user function looks at the dialog.
    QApplication::processEvents();
    user(*dialog);
    result = dialog->result();
    return result;
  });
  settings->trigger();
  if (!ran) ADD_FAILURE() << "the settings dialog did not open";
  return result;
}

QStringList sectionTitles(VTSettingsDlg& dialog) {
  QStringList titles;
  if (auto* list = control<QListWidget>(dialog, "mSectionList")) {
    for (int row = 0; row < list->count(); ++row) titles << list->item(row)->text();
  }
  return titles;
}

void selectSection(VTSettingsDlg& dialog, const QString& title) {
  auto* list = control<QListWidget>(dialog, "mSectionList");
  if (!list) return;
  const auto found = list->findItems(title, Qt::MatchExactly);
  if (found.isEmpty()) {
    ADD_FAILURE() << "no section " << title.toStdString();
    return;
  }
  list->setCurrentItem(found.first());
  QApplication::processEvents();
}

QWidget* shownPage(VTSettingsDlg& dialog) {
  auto* area = control<QScrollArea>(dialog, "scrollArea");
  return area ? area->widget() : nullptr;
}

void clickOk(VTSettingsDlg& dialog) {
  if (auto* ok = control<QPushButton>(dialog, "buttonOK")) ok->click();
}

void clickCancel(VTSettingsDlg& dialog) {
  if (auto* cancel = control<QPushButton>(dialog, "buttonCancel")) cancel->click();
}

std::vector<hosttest::ShownBox> messageBoxes(const hosttest::HostFrame& frame) {
  std::vector<hosttest::ShownBox> boxes;
  for (const hosttest::ShownBox& box : frame.boxes()) {
    // An entry without buttons counts as another kind of dialog and is left out.
    if (!box.buttons.isEmpty()) boxes.push_back(box);
  }
  return boxes;
}

QStringList messages(const hosttest::HostFrame& frame) {
  QStringList texts;
  for (const hosttest::ShownBox& box : messageBoxes(frame)) texts << box.text;
  return texts;
}

void choose(QComboBox* list, const QString& text) {
  ASSERT_NE(list, nullptr);
  const int index = list->findText(text);
  // findText gives -1 for an absent text. The assertion leaves only this function, so the calling
  // test goes on.
  ASSERT_GE(index, 0) << text.toStdString();
  list->setCurrentIndex(index);
}

}  // namespace settingstest
