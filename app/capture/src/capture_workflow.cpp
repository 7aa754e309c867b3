/*
 * Supplies the factories through which the application creates the capture form, owned by its
 * parent, and the bone map generator, owned by the caller.
 */
#include "capture/capture_workflow.h"

#include "capture/vt_bone_map_generator_dlg.h"
#include "capture/vt_motion_capture_form.h"

tlsdk::CaptureWorkflow captureWorkflow() {
  tlsdk::CaptureWorkflow workflow;
  workflow.createForm = [](QWidget* parent) -> tlsdk::ICaptureForm* {
    return new VTMotionCaptureForm(parent);
  };
  workflow.createBoneMapGenerator = []() -> std::unique_ptr<QDialog> {
    return std::make_unique<VTBoneMapGeneratorDlg>(nullptr);
  };
  return workflow;
}
