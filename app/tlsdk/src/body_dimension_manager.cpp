#include "tlsdk/body_dimension_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "body_dimension_private.h"
#include "free_file_name.h"
#include "tlbase/data_folders.h"

namespace tlsdk {
namespace internal {
namespace {

// The title of a set made into one file name of the folder: no separators or characters that file
// systems refuse, and no leading dot, which would hide the file from the next loading (and ".."
// would leave the folder).
QString fileNameForTitle(const QString& title) {
  static const QString refused = QStringLiteral("/\\:*?\"<>|");
  QString name;
  for (const QChar c : title) name += (c.unicode() < 0x20 || refused.contains(c)) ? QChar('_') : c;
  while (name.startsWith('.') || name.startsWith(' ')) name.remove(0, 1);
  while (name.endsWith('.') || name.endsWith(' ')) name.chop(1);
  return name.isEmpty() ? QStringLiteral("Body") : name;
}

bool liesInFolder(const QString& path, const QString& folder) {
  return QFileInfo(path).absoluteDir() == QDir(folder);
}

// Where a set is written: its own file, or a free name in the folder after its title.
QString savePath(const BodyDimensionPrivate& set, const QString& folder) {
  if (!set.filePath.isEmpty()) return QDir(folder).filePath(set.filePath);
  QString path = firstFreePath(folder, fileNameForTitle(set.title) + ".xml");
  if (!liesInFolder(path, folder)) path = firstFreePath(folder, "Body.xml");
  return path;
}

}  // namespace

BodyDimensionManagerPrivate::BodyDimensionManagerPrivate(BodyDimensionManager* q,
                                                         const QString& folder)
    : q(q), folder(QDir(folder).absolutePath()) {
  QDir().mkpath(this->folder);
  const QFileInfoList files =
      QDir(this->folder)
          .entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& file : files) {
    auto* set = new BodyDimension(file.absoluteFilePath());
    BodyDimensionPrivate* d = privateOf(set);
    d->manager = this;
    d->filePath = file.absoluteFilePath();
    sets.push_back(set);
  }
}

BodyDimensionManagerPrivate::~BodyDimensionManagerPrivate() {
  for (BodyDimension* set : sets) {
    set->save(savePath(*privateOf(set), folder));
    delete set;
  }
}

}  // namespace internal

using internal::BodyDimensionManagerPrivate;

BodyDimensionManager::BodyDimensionManager() : BodyDimensionManager(bodiesDirectory()) {}

BodyDimensionManager::BodyDimensionManager(const QString& folder)
    : TLQPtr(new BodyDimensionManagerPrivate(this, folder)) {}

BodyDimensionManager::~BodyDimensionManager() = default;

std::list<BodyDimension*> BodyDimensionManager::bodyDimensions() {
  return d_func<BodyDimensionManagerPrivate>()->sets;
}

BodyDimension* BodyDimensionManager::add(const BodyDimension& set) {
  auto* d = d_func<BodyDimensionManagerPrivate>();
  auto* copy = new BodyDimension(set);
  internal::BodyDimensionPrivate* copied = internal::privateOf(copy);
  // A copy of a loaded set would otherwise share its file: writing one would overwrite the other,
  // and removing the copy would delete the original's file.
  copied->filePath.clear();
  copied->manager = d;
  d->sets.push_back(copy);
  d->fanOut(&IDelegate::onBodyDimensionAdded, copy);
  return copy;
}

void BodyDimensionManager::remove(BodyDimension* set) {
  auto* d = d_func<BodyDimensionManagerPrivate>();
  const auto found = std::find(d->sets.begin(), d->sets.end(), set);
  if (found == d->sets.end()) return;
  d->sets.erase(found);
  internal::privateOf(set)->manager = nullptr;
  d->fanOut(&IDelegate::onBodyDimensionRemoved, set);
  const QString filePath = set->filePath();
  if (!filePath.isEmpty()) QFile::remove(QDir(d->folder).filePath(filePath));
  delete set;
}

bool BodyDimensionManager::addDelegate(IDelegate* delegate) {
  return d_func<BodyDimensionManagerPrivate>()->listeners.add(delegate);
}

void BodyDimensionManager::removeDelegate(IDelegate* delegate) {
  d_func<BodyDimensionManagerPrivate>()->listeners.remove(delegate);
}

QString BodyDimensionManager::folder() const {
  return d_func<BodyDimensionManagerPrivate>()->folder;
}

}  // namespace tlsdk
