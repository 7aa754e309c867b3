// The joint/sensor map generator dialog, run modally.
#pragma once

#include <QDialog>

class VTBoneMapGeneratorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit VTBoneMapGeneratorDlg(QWidget* parent = nullptr);
};
