/*
 * Settings page for viewing and changing keyboard shortcuts. Each live shortcut gets a tree row
 * with a key editor, and records_ ties the row to its shortcut. An edit changes only the editor
 * and makes DoJudge() compare the rows again and set conflict_. apply() refuses while that flag is
 * set; otherwise it writes the keys into the shortcuts and has the manager save them.
 */
#include "host/settingshortcut.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>

#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "widgets/qkeysequenceeditex.h"

const char settingshortcut::kRightIcon[] = ":/icon/resources/icon/right.ico";
const char settingshortcut::kErrorIcon[] = ":/icon/resources/icon/Error.ico";

namespace {

constexpr int kErrorBox = 3;

}  // namespace

settingshortcut::settingshortcut() {
  buildForm();
  setupControls();
  // Connects on_pushButton_clicked() to the child named "pushButton", so the button must already
  // exist and keep that object name.
  QMetaObject::connectSlotsByName(this);
}

void settingshortcut::buildForm() {
  setObjectName("settingshortcut");
  resize(509, 422);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("treeWidget");
  tree_->setGeometry(10, 40, 481, 361);

  auto* bar = new QWidget(this);
  bar->setObjectName("widget");
  bar->setGeometry(10, 10, 171, 25);
  auto* row = new QHBoxLayout(bar);
  row->setObjectName("horizontalLayout");
  row->setContentsMargins(0, 0, 0, 0);
  auto* reset = new QPushButton(tr("Set default"), bar);
  reset->setObjectName("pushButton");
  reset->setFixedSize(91, 23);
  row->addWidget(reset);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void settingshortcut::setupControls() {
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({QObject::tr("Function"), QObject::tr("Key")});
  tree_->setColumnWidth(0, 275);
  tree_->setColumnWidth(1, 188);
  conflict_ = false;
  fillRows();
}

QString settingshortcut::title() { return tr("Shortcuts"); }

void settingshortcut::fillRows() {
  TellurApplication* app = TellurApplication::instance();
  VTShortCutManager* manager = app ? app->shortcutManager() : nullptr;
  if (!manager) return;
  const QMap<QKeySequence, ShortcutRecord> registry = manager->shortcuts();
  // No check runs here: every row starts without a mark of conflict.
  for (const ShortcutRecord& record : registry) {
    if (!record.shortcut) continue;  // its widget is gone
    auto* row = new QTreeWidgetItem();
    row->setText(0, record.description ? record.description() : QString());
    row->setIcon(0, QIcon(kRightIcon));
    tree_->addTopLevelItem(row);
    records_.insert(row, record);
    auto* editor = new qkeysequenceeditex(record.shortcut->key(), tree_);
    editor->setItem(row);
    // Connected after the editor received its starting key, so filling the tree does not trigger a
    // check.
    connect(editor, &QKeySequenceEdit::keySequenceChanged, this, &settingshortcut::DoJudge);
    tree_->setItemWidget(row, 1, editor);
  }
}

qkeysequenceeditex* settingshortcut::editorOf(QTreeWidgetItem* row) const {
  return qobject_cast<qkeysequenceeditex*>(tree_->itemWidget(row, 1));
}

// Starts afresh on each run, since one edit can end a conflict and cause another. With Ctrl+S,
// Ctrl+O and Ctrl+S in three rows, the third finds the first in seen; both get the error icon and
// the second keeps the right one.
void settingshortcut::DoJudge() {
  conflict_ = false;
  QMap<QKeySequence, QTreeWidgetItem*> seen;
  const QIcon right(kRightIcon);
  const QIcon error(kErrorIcon);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    qkeysequenceeditex* editor = editorOf(row);
    if (!editor) continue;
    const QKeySequence key = editor->keySequence();
    const auto earlier = seen.constFind(key);
    if (earlier != seen.constEnd()) {
      (*earlier)->setIcon(0, error);
      row->setIcon(0, error);
      conflict_ = true;
    } else {
      row->setIcon(0, right);
      seen.insert(key, row);
    }
  }
}

void settingshortcut::on_pushButton_clicked() {
  for (auto row = records_.constBegin(); row != records_.constEnd(); ++row) {
    if (qkeysequenceeditex* editor = editorOf(row.key())) {
      editor->setKeySequence(row.value().defaultKey);
    }
  }
  // Setting the keys one by one can trigger checks on a half-replaced set, so the finished set is
  // judged once more. The shortcuts themselves stay unchanged until apply().
  DoJudge();
}

bool settingshortcut::apply() {
  // Refusing before the loop means that no shortcut is changed when keys clash. Without a GUI
  // manager the refusal is silent.
  if (conflict_) {
    if (VTGuiManager* gui = guiManager()) gui->messageBox(tr("Shortcut conflict!"), kErrorBox);
    return false;
  }
  for (auto row = records_.constBegin(); row != records_.constEnd(); ++row) {
    qkeysequenceeditex* editor = editorOf(row.key());
    // The shortcut is tested again because it may have gone since the row was filled.
    if (editor && row.value().shortcut) row.value().shortcut->setKey(editor->keySequence());
  }
  TellurApplication* app = TellurApplication::instance();
  if (VTShortCutManager* manager = app ? app->shortcutManager() : nullptr) manager->save();
  return true;
}
