/*
 * Creates the joint sensor map generator window, with name and title only.
 */
#include "capture/vt_bone_map_generator_dlg.h"

VTBoneMapGeneratorDlg::VTBoneMapGeneratorDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("VTBoneMapGeneratorDlg");
  setWindowTitle(tr("Joint Sensor Map Generator"));
}
