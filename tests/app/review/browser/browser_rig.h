// The working-directory browser in the application frame, over a play controller whose raw player
// is a stand-in and the CkLib test double, in a temporary work directory. The file manager is a
// recording stand-in; message boxes and dialogs are answered by the frame.
#pragma once

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "review/dir_module.h"
#include "review/file_manager_launcher.h"
#include "review/work_dir_widget.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"
#include "tlcore/solver/play_controller_base.h"
#include "tlsdk/module_table.h"

// Readable strings in the tests' messages.
// NOLINTNEXTLINE(readability-identifier-naming)
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace browsertest {

namespace ts = tlcore::solver;

// A raw player that opens every path and plays nothing.
class StandInPlayer : public ts::IPlayControllerBase {
 public:
  void SetDelegate(IDelegate* delegate) override { delegate_ = delegate; }
  IDelegate* GetDelegate() override { return delegate_; }
  bool IsSupportedFile(const std::string& suffix) override {
    return QString::fromStdString(suffix).compare("raw", Qt::CaseInsensitive) == 0;
  }
  bool Open(const std::string&) override { return true; }
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  void EnableReversePlay(bool) override {}
  int GetTotalFrames() override { return 10; }
  int GetPlayingPosition() override { return 0; }
  void SetPlayingPosition(int) override {}
  void SetToNext() override {}
  void SetToPrev() override {}
  void SetSpeed(float) override {}
  void Close() override {}

 private:
  IDelegate* delegate_ = nullptr;
};

struct LauncherLog {
  std::vector<std::string> calls;
};

class RecordingLauncher : public FileManagerLauncher {
 public:
  explicit RecordingLauncher(LauncherLog* log) : log_(log) {}
  void showItem(const QString& path) override {
    log_->calls.push_back("show " + path.toStdString());
  }
  void openUrl(const QUrl& url) override {
    log_->calls.push_back("open " + url.toString().toStdString());
  }

 private:
  LauncherLog* log_;
};

class BrowserRig : public ::testing::Test {
 public:
  BrowserRig() {
    controller.Initialize(&player);
    tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
    modules[tlsdk::kDirModule].create = [this] {
      module = new DirModule(&controller, [this] {
        return std::unique_ptr<FileManagerLauncher>(new RecordingLauncher(&launched));
      });
      return module;
    };
    frame = std::make_unique<hosttest::HostFrame>(true, modules);
    dir = frame->scratch();
    frame->app()->recentRecorder()->addRecentWorkDirectory(dir.absolutePath());
    widget()->onWorkDirectoryChanged(dir.absolutePath());
  }
  ~BrowserRig() override {
    controller.Close(ts::PlayController::kCloseForNextFile);
    frame.reset();
    controller.Uninitialize();
  }

  WorkDirWidget* widget() const { return module->widget(); }
  QTreeWidget* tree() const { return widget()->tree(); }
  void makeFiles(const QStringList& names) {
    for (const QString& name : names) hosttest::makeFile(dir, name);
    widget()->onUpdateList();
  }
  // "base/type" of every row, in tree order.
  QStringList rows() const {
    QStringList out;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
      out << tree()->topLevelItem(i)->text(0) + "/" + tree()->topLevelItem(i)->text(1);
    }
    return out;
  }
  QStringList files() const { return dir.entryList(QDir::Files, QDir::Name); }
  QString current() const {
    QTreeWidgetItem* row = tree()->currentItem();
    return row != nullptr ? row->text(0) + "/" + row->text(1) : QString();
  }
  QTreeWidgetItem* row(const QString& baseSlashType) const {
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = tree()->topLevelItem(i);
      if (item->text(0) + "/" + item->text(1) == baseSlashType) return item;
    }
    return nullptr;
  }
  // Delivers what is queued, closed editors' deletion included.
  static void settle() {
    // The delegate commits an edit through a queued call, and a finished rename lists through
    // another.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Whether an editor is open on any row.
  bool editing() const {
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
      if (tree()->indexWidget(tree()->model()->index(i, 0)) != nullptr) return true;
    }
    return false;
  }
  void setCurrent(const QString& baseSlashType) { tree()->setCurrentItem(row(baseSlashType)); }
  // The texts of the context menu's entries, separators left out.
  QStringList menuEntries() {
    std::unique_ptr<QMenu> menu(widget()->buildContextMenu());
    QStringList entries;
    if (!menu) return entries;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) entries << action->text();
    }
    return entries;
  }
  // Renames through the editor as a user would: Rename, type, Return.
  void renameTo(const QString& baseSlashType, const QString& text) {
    setCurrent(baseSlashType);
    widget()->onRename();
    auto* editor = qobject_cast<QLineEdit*>(tree()->indexWidget(tree()->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
  }

  ckdouble::FreshDouble fresh;
  ts::CoreSolver core;
  ts::PlayController controller{&core};
  StandInPlayer player;
  LauncherLog launched;
  DirModule* module = nullptr;
  std::unique_ptr<hosttest::HostFrame> frame;
  QDir dir;
};

}  // namespace browsertest
