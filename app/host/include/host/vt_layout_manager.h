// Named window layouts, kept in the settings store under small integer ids, each with a name and
// two copies of its content: the content it was created with ("default") and the content the user
// last left it in ("user"). A fresh store gets the four built-in layouts 0 to 3 from the
// compiled-in resources. It draws nothing: the main window captures and applies the content.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QVariant>

// The content of one window layout.
struct LayoutContent {
  bool bShowStatusBar = true;
  bool bShowMenu = true;
  bool bShowSceneViewToolbar = true;
  bool bShowCaptureToolbar = true;
  QByteArray mainWindowStatus;  // QMainWindow::saveState, version 0
  int windowState = Qt::WindowMaximized;
  QRect geometry{0, 0, 0, 0};  // without positive width and height: none
  // The window size the docks' sizes in mainWindowStatus were arranged for; empty: the window's
  // own. Not stored: the layout manager knows it for the built-in states.
  QSize arrangedSize;
};

// The window size the built-in layouts' states were arranged in.
constexpr QSize kBuiltInLayoutWindowSize{1920, 1080};
// The name the main window's own description gives the same record.
using WindowLayoutState = LayoutContent;

class VTLayoutManager : public QObject {
  Q_OBJECT

 public:
  explicit VTLayoutManager(QObject* parent = nullptr);
  // Writes the properties (current id, next id, the id list).
  ~VTLayoutManager() override;

  // Loads the properties; on a store without layouts creates the built-in layouts 0 to 3.
  void initialize();
  void loadProperties();
  void saveProperties();

  QList<QVariant> layoutIds() const { return layoutIds_; }
  int currentLayoutId() const { return currentId_; }
  void setCurrentLayoutId(int id) { currentId_ = id; }
  int nextLayoutId() const { return nextId_; }

  // "Invalid" when no name is stored.
  QString layoutName(int id) const;
  void setLayoutName(int id, const QString& name);

  // Takes the next free id, stores the content as its default and user content and its name, lists
  // it and makes it current. The properties are written at the next switch or at destruction.
  int addLayout(const QString& name, const LayoutContent& content);
  // Unlists the id; when it was current, the first remaining id becomes current. Its stored
  // content stays.
  void removeLayout(int id);

  void loadDefault(int id, LayoutContent& content) const;
  void loadUser(int id, LayoutContent& content) const;
  void loadCurrentDefault(LayoutContent& content) const { loadDefault(currentId_, content); }
  void loadCurrentUser(LayoutContent& content) const { loadUser(currentId_, content); }
  void saveDefault(int id, const LayoutContent& content);
  void saveUser(int id, const LayoutContent& content);
  // Writes the current layout's user content, then the properties.
  void saveCurrentUser(const LayoutContent& content);

 private:
  void loadContent(int id, const char* copy, LayoutContent& content) const;
  void saveContent(int id, const char* copy, const LayoutContent& content);

  int currentId_ = 0;
  int nextId_ = 4;
  QList<QVariant> layoutIds_;
};
