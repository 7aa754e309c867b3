/*
 * Fills a small dialog with up to two version lines, one from the program's own version data and
 * one from the calculation backend, above an OK button that closes it. The text is built once in
 * the constructor, and versionText reads it back from the label.
 */
#include "host/vt_about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "host/file_version.h"
#include "host/tellur_application.h"

VTAboutDialog::VTAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("VTAboutDialog");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("About"));
  resize(512, 384);

  QString text;
  // A null result leaves this line out.
  if (std::unique_ptr<FileVersion> program{loadFileVersion(1)}) {
    text += tr("Tellur Kinode Pro Version:") + " " + program->productVersion() + "\n";
  }
  TellurApplication* app = TellurApplication::instance();
  const QString engine = app ? app->backend()->libraryVersion() : QString();
  if (!engine.isEmpty()) text += tr("Calculation Engine Version:") + " " + engine + "\n";

  auto* layout = new QVBoxLayout(this);
  versionLabel_ = new QLabel(text, this);
  versionLabel_->setObjectName("label_Version");
  layout->addWidget(versionLabel_);
  layout->addStretch();
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("pushButton");
  ok->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // Links on_pushButton_clicked to the child whose object name is "pushButton", so it must run
  // after that name is set, and slot and name must change together.
  QMetaObject::connectSlotsByName(this);
}

QString VTAboutDialog::versionText() const { return versionLabel_->text(); }

void VTAboutDialog::on_pushButton_clicked() { close(); }
