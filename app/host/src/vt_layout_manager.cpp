/*
 * Stores window layouts in the application settings: one group holds the current id, the next free
 * id and the id list, another holds a name and two content copies, "default" and "user", for each
 * id. Call initialize before anything else, since it loads the ids and, if there are none, creates
 * the four built-in layouts. Names and contents are written at once, while the ids change in
 * memory and reach the store through saveProperties, called by saveCurrentUser and the destructor.
 */
#include "host/vt_layout_manager.h"

#include <QFile>

#include "tlbase/vt_settings.h"

namespace {

const char kPropertyGroup[] = "TELLUR_PRO_UILayout/layoutProperty/";
const char kContentGroup[] = "TELLUR_PRO_UILayout/layoutContent/";

// A row's index doubles as the layout's id, so reordering rows would change which state an id
// stands for.
struct BuiltInLayout {
  const char* name;
  const char* resource;
};
const BuiltInLayout kBuiltInLayouts[] = {
    {"Full Function", ":/layout/resources/layout/full_layout"},
    {"Editing", ":/layout/resources/layout/editing_layout"},
    {"Capture", ":/layout/resources/layout/capture_layout"},
    {"Replay and Demo", ":/layout/resources/layout/play_layout"},
};

// The id list as ints, whether the store kept it as a list or (an INI file) as texts.
QList<QVariant> toIdList(const QVariant& stored) {
  // Stored texts "0" and "4" become the ints 0 and 4, so removeLayout compares int with int. A
  // text that is no number becomes 0.
  QList<QVariant> ids;
  for (const QString& id : stored.toStringList()) ids.append(id.toInt());
  return ids;
}

// The id must be 0 to 3, as it indexes the table unchecked. A resource that cannot be opened gives
// an empty array.
QByteArray builtInState(int id) {
  QFile state(kBuiltInLayouts[id].resource);
  return state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
}

// For id 4, copy "user" and field "geometry" this gives
// "TELLUR_PRO_UILayout/layoutContent/4/user/geometry". Loading and saving both build their keys
// here and so stay in step.
QString contentKey(int id, const char* copy, const char* field) {
  return QString("%1%2/%3/%4").arg(kContentGroup).arg(id).arg(copy).arg(field);
}

}  // namespace

VTLayoutManager::VTLayoutManager(QObject* parent) : QObject(parent) {}

VTLayoutManager::~VTLayoutManager() { saveProperties(); }

void VTLayoutManager::initialize() {
  loadProperties();
  // A stored list means the layouts were created earlier; going on would overwrite the user's
  // copies. An empty list, even one emptied by removals, brings the built-in layouts back.
  if (!layoutIds_.isEmpty()) return;
  for (int id = 0; id < 4; ++id) {
    LayoutContent content;
    content.mainWindowStatus = builtInState(id);
    saveDefault(id, content);
    saveUser(id, content);
    setLayoutName(id, kBuiltInLayouts[id].name);
    layoutIds_.append(id);
  }
}

void VTLayoutManager::loadProperties() {
  VTSettings* settings = VTSettings::application();
  if (!settings) return;
  const QString group = kPropertyGroup;
  currentId_ = settings->value(group + "currentId", 0).toInt();
  // Ids 0 to 3 belong to the built-in layouts, so the first added one gets 4.
  nextId_ = settings->value(group + "nextId", 4).toInt();
  layoutIds_ = toIdList(settings->value(group + "allLayouts", QList<QVariant>()));
}

void VTLayoutManager::saveProperties() {
  VTSettings* settings = VTSettings::application();
  if (!settings) return;
  const QString group = kPropertyGroup;
  settings->setValue(group + "currentId", currentId_);
  settings->setValue(group + "nextId", nextId_);
  settings->setValue(group + "allLayouts", layoutIds_);
}

QString VTLayoutManager::layoutName(int id) const {
  VTSettings* settings = VTSettings::application();
  const QString key = contentKey(id, "property", "layoutName");
  // Checking for the key separates a layout that was never named, shown as "Invalid", from one
  // stored with an empty name.
  if (!settings || !settings->contains(key)) return tr("Invalid");
  return settings->value(key).toString();
}

void VTLayoutManager::setLayoutName(int id, const QString& name) {
  if (VTSettings* settings = VTSettings::application()) {
    settings->setValue(contentKey(id, "property", "layoutName"), name);
  }
}

int VTLayoutManager::addLayout(const QString& name, const LayoutContent& content) {
  // Both copies start out equal and the new layout becomes the current one. With nextId_ at 4, the
  // content goes under id 4, the list gains 4 and nextId_ becomes 5; it is not lowered on removal,
  // so ids are not reused.
  const int id = nextId_;
  saveDefault(id, content);
  saveUser(id, content);
  setLayoutName(id, name);
  layoutIds_.append(id);
  currentId_ = id;
  ++nextId_;
  return id;
}

void VTLayoutManager::removeLayout(int id) {
  // Only the list entry goes; name and contents stay in the settings. If the current layout is
  // removed, the first remaining one takes over, but after the last removal currentId_ keeps its
  // old value.
  layoutIds_.removeAll(QVariant(id));
  if (id == currentId_ && !layoutIds_.isEmpty()) currentId_ = layoutIds_.first().toInt();
}

void VTLayoutManager::loadDefault(int id, LayoutContent& content) const {
  loadContent(id, "default", content);
}

void VTLayoutManager::loadUser(int id, LayoutContent& content) const {
  loadContent(id, "user", content);
}

void VTLayoutManager::saveDefault(int id, const LayoutContent& content) {
  saveContent(id, "default", content);
}

void VTLayoutManager::saveUser(int id, const LayoutContent& content) {
  saveContent(id, "user", content);
}

void VTLayoutManager::saveCurrentUser(const LayoutContent& content) {
  saveUser(currentId_, content);
  saveProperties();
}

void VTLayoutManager::loadContent(int id, const char* copy, LayoutContent& content) const {
  VTSettings* settings = VTSettings::application();
  // Without settings the caller's content is left as it was passed in.
  if (!settings) return;
  const LayoutContent defaults;
  const auto read = [&](const char* field, const QVariant& fallback) {
    return settings->value(contentKey(id, copy, field), fallback);
  };
  content.bShowCaptureToolbar = read("bShowCaptureToolbar", true).toBool();
  content.bShowSceneViewToolbar = read("bShowSceneViewToolbar", true).toBool();
  content.bShowStatusBar = read("bShowStatusBar", true).toBool();
  content.bShowMenu = read("bShowMenu", true).toBool();
  content.geometry = read("geometry", defaults.geometry).toRect();
  content.windowState = static_cast<int>(read("windowState", 2u).toUInt());
  content.mainWindowStatus = read("mainWindowStatus", QByteArray()).toByteArray();
  // A state as it came built in was arranged in the built-in layouts' window, whatever copy
  // holds it now; a state the window captured fits the window it was captured in.
  content.arrangedSize = QSize();
  for (int builtIn = 0; builtIn < 4; ++builtIn) {
    // The empty check matters because an unreadable resource also yields an empty array, and two
    // empty states would otherwise count as a match.
    if (!content.mainWindowStatus.isEmpty() && content.mainWindowStatus == builtInState(builtIn)) {
      content.arrangedSize = kBuiltInLayoutWindowSize;
    }
  }
}

// arrangedSize is not written; loadContent works it out again from the state bytes.
void VTLayoutManager::saveContent(int id, const char* copy, const LayoutContent& content) {
  VTSettings* settings = VTSettings::application();
  if (!settings) return;
  const auto write = [&](const char* field, const QVariant& value) {
    settings->setValue(contentKey(id, copy, field), value);
  };
  write("bShowCaptureToolbar", content.bShowCaptureToolbar);
  write("bShowSceneViewToolbar", content.bShowSceneViewToolbar);
  write("bShowStatusBar", content.bShowStatusBar);
  write("bShowMenu", content.bShowMenu);
  write("geometry", content.geometry);
  write("windowState", static_cast<unsigned>(content.windowState));
  write("mainWindowStatus", content.mainWindowStatus);
}
