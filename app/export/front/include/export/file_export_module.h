// The motion-export module: "File" > "E&xport..." opens the export dialog for the open recording.
// GUI thread only.
#pragma once

#include <QObject>

#include "export/export_formats.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"

class FileExportDlg;

namespace tlsdk {
class MenuItem;
}
namespace tlcore {
namespace solver {
class ActorsManager;
}
}  // namespace tlcore

class FileExportModule : public QObject,
                         public tlsdk::IModule,
                         public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  // Over the process-wide solver objects.
  FileExportModule();
  // Over these objects (a test's).
  FileExportModule(const ExportObjects& objects, tlcore::solver::ActorsManager* actors);
  ~FileExportModule() override;

  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  void release() override;
  void onLanguageChanged() override;

  FileExportDlg* dialog() const { return dialog_; }
  tlsdk::MenuItem* menuItem() const { return item_; }

 private:
  ExportObjects objects_;
  tlcore::solver::ActorsManager* actors_;
  FileExportDlg* dialog_ = nullptr;
  tlsdk::MenuItem* item_ = nullptr;  // owned by the "File" menu once added
  bool delegateAdded_ = false;
};
