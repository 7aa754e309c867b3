#include "host/vt_settings_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "host/settings_advanced.h"
#include "host/settings_general.h"
#include "host/settings_output_format.h"
#include "host/settingshortcut.h"
#include "tlsdk/settings_panel.h"

VTSettingsDlg::VTSettingsDlg(QWidget* parent) : QDialog(parent) {
  buildForm();
  QMetaObject::connectSlotsByName(this);
  buildPages();
}

VTSettingsDlg::~VTSettingsDlg() {
  // The list must not switch pages while the dialog goes.
  sectionList_->blockSignals(true);
  // Destroyed without closing: the modules' pages still go back to them, not down with the dialog.
  releasePanels();
  qDeleteAll(pages_);
}

void VTSettingsDlg::buildForm() {
  setObjectName("VTSettingsDlg");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("Settings"));
  resize(673, 459);
  setMinimumSize(673, 459);
  setMaximumSize(6730, 4590);

  auto* rows = new QVBoxLayout(this);
  rows->setObjectName("verticalLayout");

  auto* top = new QHBoxLayout();
  top->setObjectName("horizontalLayout");
  sectionList_ = new QListWidget(this);
  sectionList_->setObjectName("mSectionList");
  sectionList_->setFixedWidth(150);
  sectionList_->setMinimumHeight(409);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName("scrollArea");
  scrollArea_->setWidgetResizable(true);
  auto* placeholder = new QWidget();
  placeholder->setObjectName("scrollAreaWidgetContents");
  placeholder->setGeometry(0, 0, 495, 406);
  scrollArea_->setWidget(placeholder);
  top->addWidget(sectionList_);
  top->addWidget(scrollArea_);
  rows->addLayout(top);

  auto* bottom = new QHBoxLayout();
  bottom->setObjectName("horizontalLayout_2");
  bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("buttonOK");
  ok->setFixedSize(75, 23);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("buttonCancel");
  cancel->setFixedSize(75, 23);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  rows->addLayout(bottom);
}

void VTSettingsDlg::addSection(const QString& title, QWidget* page) {
  page->hide();
  auto* entry = new QListWidgetItem(title, sectionList_);
  sectionPages_.insert(entry, page);
}

void VTSettingsDlg::buildPages() {
  pages_ << new SettingsGeneral() << new SettingsOutputFormat() << new settingshortcut()
         << new SettingsAdvanced();
  for (SettingsPageTemplate* page : qAsConst(pages_)) addSection(page->title(), page);
  for (tlsdk::ISettingsPanel* panel : tlsdk::settingsPanels()) {
    QWidget* widget = panel->widget();
    if (!widget) continue;  // a page without a widget has nothing to show
    panels_.append({panel, widget});
    addSection(panel->title(), widget);
    panel->load();
  }
  sectionList_->setCurrentRow(0);
}

void VTSettingsDlg::on_mSectionList_currentItemChanged(QListWidgetItem* current,
                                                       QListWidgetItem* previous) {
  if (QWidget* page = previous ? sectionPages_.value(previous) : nullptr) page->hide();
  if (!current) return;
  // The scroll area gives its page back instead of destroying it; only its first placeholder is
  // nobody's page.
  QWidget* taken = scrollArea_->takeWidget();
  if (taken && !sectionPages_.values().contains(taken)) delete taken;
  if (QWidget* page = sectionPages_.value(current)) {
    scrollArea_->setWidget(page);
    page->show();
  }
}

void VTSettingsDlg::on_buttonOK_clicked() {
  // Every own page applies, also after one refused.
  bool accepted = true;
  for (SettingsPageTemplate* page : qAsConst(pages_)) accepted = page->apply() && accepted;
  if (!accepted) return;
  for (const BorrowedPanel& borrowed : qAsConst(panels_))
    accepted = borrowed.panel->apply() && accepted;
  if (accepted) accept();
}

void VTSettingsDlg::on_buttonCancel_clicked() { reject(); }

void VTSettingsDlg::done(int result) {
  releasePanels();
  QDialog::done(result);
}

void VTSettingsDlg::releasePanels() {
  if (panelsReleased_) return;
  panelsReleased_ = true;
  for (const BorrowedPanel& borrowed : qAsConst(panels_)) {
    if (QWidget* widget = borrowed.widget) {
      if (scrollArea_->widget() == widget) {
        scrollArea_->takeWidget();
      }
      widget->setParent(nullptr);
    }
    borrowed.panel->releaseWidget();
  }
}

void VTSettingsDlg::addSettingsPanel(tlsdk::ISettingsPanel* panel) {
  tlsdk::addSettingsPanel(panel);
}

void VTSettingsDlg::removeSettingsPanel(tlsdk::ISettingsPanel* panel) {
  tlsdk::removeSettingsPanel(panel);
}

QList<tlsdk::ISettingsPanel*> VTSettingsDlg::settingsPanels() { return tlsdk::settingsPanels(); }
