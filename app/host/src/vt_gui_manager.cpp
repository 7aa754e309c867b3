/*
 * Shows message and picture boxes for the rest of the program and passes status texts and progress
 * to the main window's status bar. Blocking boxes go through execModal, so a runner set with
 * setModalRunner replaces the dialog's own event loop for them. Boxes with a "don't show" tick
 * keep it in the application settings under a group name plus the caller's key, but with opposite
 * senses: a message box stores true for hidden, a picture box true for shown.
 */
#include "host/vt_gui_manager.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_status_bar.h"
#include "tlbase/vt_settings.h"

namespace {

const char kMessageBoxGroup[] = "TELLUR_PRO_UILayout/GuiManager/messageBox/";
const char kImageBoxGroup[] = "TELLUR_PRO_UILayout/GuiManager/imageBox/";

// The title is only marked for translation here; tr() runs when a box is shown, so it follows the
// language installed at that moment.
struct BoxKind {
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  const char* title;
};

// Types 0 to 3; null for any other type.
const BoxKind* boxKind(int type) {
  // A row's index is the type number callers pass, so the order must stay, and the bound in the
  // return below must match the row count.
  static const BoxKind kinds[] = {
      {QMessageBox::Information, QMessageBox::Ok, QT_TRANSLATE_NOOP("VTGuiManager", "Information")},
      {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       QT_TRANSLATE_NOOP("VTGuiManager", "Question")},
      {QMessageBox::Warning, QMessageBox::Ok, QT_TRANSLATE_NOOP("VTGuiManager", "Warning")},
      {QMessageBox::Critical, QMessageBox::Ok, QT_TRANSLATE_NOOP("VTGuiManager", "Error")},
  };
  return type >= 0 && type < 4 ? &kinds[type] : nullptr;
}

// Null without an application, without a main window, or when the window's bar is of another
// class; callers then do nothing.
VTStatusBar* statusBar() {
  TellurApplication* app = TellurApplication::instance();
  MainWindow* window = app ? app->mainWindow() : nullptr;
  return window ? qobject_cast<VTStatusBar*>(window->statusBar()) : nullptr;
}

}  // namespace

VTGuiManager::VTGuiManager(QObject* parent) : QObject(parent) {}

QWidget* VTGuiManager::parentOrMainWindow(QWidget* parent) const {
  if (parent) return parent;
  TellurApplication* app = TellurApplication::instance();
  return app ? app->mainWindow() : nullptr;
}

// The runner's return value is handed on as the dialog's result, so it must use the same codes as
// exec().
int VTGuiManager::execModal(QDialog& dialog) {
  return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

void VTGuiManager::setModalRunner(ModalRunner runner) { modalRunner_ = std::move(runner); }

int VTGuiManager::messageBox(const QString& text, int type, const QString& title, QWidget* parent) {
  const BoxKind* kind = boxKind(type);
  // An unknown type shows nothing and returns 0. Below, only a null title is replaced by the
  // kind's own; an empty but non-null one is kept.
  if (!kind) return 0;
  QMessageBox box(kind->icon, title.isNull() ? tr(kind->title) : title, text, kind->buttons,
                  parentOrMainWindow(parent));
  return execModal(box);
}

int VTGuiManager::messageBoxWithDontShow(const QString& key, const QString& text, int type,
                                         const QString& title, QWidget* parent) {
  const BoxKind* kind = boxKind(type);
  VTSettings* settings = VTSettings::application();
  const QString storedKey = kMessageBoxGroup + key;
  // A box ticked away earlier is answered without being shown: Yes for type 1, Ok for the others.
  // The store holds just the tick, not the button pressed at the time.
  if (kind && settings && settings->value(storedKey, false).toBool()) {
    return type == 1 ? QMessageBox::Yes : QMessageBox::Ok;
  }
  QMessageBox box(parentOrMainWindow(parent));
  auto* dontShow = new QCheckBox(tr("Don't show this again."), &box);
  box.setCheckBox(dontShow);
  // Unlike messageBox, an unknown type still gets a box here, without icon, preset buttons or
  // title.
  if (kind) {
    box.setIcon(kind->icon);
    box.setStandardButtons(kind->buttons);
    box.setWindowTitle(title.isNull() ? tr(kind->title) : title);
  }
  box.setText(text);
  const int result = execModal(box);
  if (settings) settings->setValue(storedKey, dontShow->isChecked());
  return result;
}

QString VTGuiManager::imageBox(const QString& picturePath, const QString& title, QWidget* parent,
                               const QSize& size, int type, const QStringList& buttons,
                               const QString& key, bool honourDontShow) {
  if (type < 0 || type > 2) return QString();
  VTSettings* settings = VTSettings::application();
  const QString storedKey = kImageBoxGroup + key;
  const bool show = settings ? settings->value(storedKey, true).toBool() : true;
  // "NOSHOW" lets the caller tell a suppressed box from one closed without a button, which returns
  // an empty string.
  if (type == 2 && honourDontShow && !show) return "NOSHOW";

  // On the heap because a type 0 box stays open after this method has returned.
  auto* dialog = new QDialog(parentOrMainWindow(parent));
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  dialog->setWindowTitle(title.isNull() ? QCoreApplication::applicationName() : title);
  auto* column = new QVBoxLayout(dialog);
  auto* picture = new QLabel(dialog);
  picture->setPixmap(QPixmap(picturePath));
  picture->setScaledContents(true);
  // Unless both sides are positive, the label takes its size from the picture.
  if (size.width() > 0 && size.height() > 0) picture->setFixedSize(size);
  column->addWidget(picture);
  auto* row = new QHBoxLayout();
  column->addLayout(row);

  if (type == 2) {
    auto* dontShow = new QCheckBox(tr("Don't show this again."), dialog);
    dontShow->setChecked(!show);
    // Connected after setChecked, so showing the stored state writes nothing. Each later toggle is
    // saved at once, inverted: ticked stores false.
    connect(dontShow, &QCheckBox::toggled, dialog, [settings, storedKey](bool ticked) {
      if (settings) settings->setValue(storedKey, !ticked);
    });
    row->addWidget(dontShow);
  }
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

  if (type == 0) {
    auto* ok = new QPushButton(tr("OK"), dialog);
    ok->setMinimumWidth(60);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
    row->addWidget(ok);
    // Type 0 does not block: the caller gets an empty string at once, the buttons list is ignored,
    // and the dialog deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return QString();
  }

  QString pressed;
  for (const QString& text : buttons) {
    auto* button = new QPushButton(text, dialog);
    // Capturing pressed by reference works because execModal returns, and the dialog is deleted,
    // before the variable goes out of scope. With buttons "Save" and "Skip", a click on "Skip"
    // returns "Skip"; closing the window by other means returns an empty string.
    connect(button, &QPushButton::clicked, dialog, [dialog, &pressed, text] {
      pressed = text;
      dialog->accept();
    });
    row->addWidget(button);
  }
  execModal(*dialog);
  delete dialog;
  return pressed;
}

void VTGuiManager::showStatusMessage(const QString& text, int level, bool animate, bool autoReset) {
  VTStatusBar* bar = statusBar();
  if (!bar) return;
  // Levels outside 0 to 2 are dropped without a message.
  switch (level) {
    case 0:
      bar->message(text, animate, autoReset);
      break;
    case 1:
      bar->warning(text, animate, autoReset);
      break;
    case 2:
      bar->error(text, animate, autoReset);
      break;
    default:
      break;
  }
}

void VTGuiManager::beginProgress() {
  if (VTStatusBar* bar = statusBar()) bar->beginProgress();
}

void VTGuiManager::endProgress() {
  if (VTStatusBar* bar = statusBar()) bar->endProgress();
}

void VTGuiManager::setProgressValue(int value) {
  if (VTStatusBar* bar = statusBar()) bar->setProgressValue(value);
}
