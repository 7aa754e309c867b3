// The user's body-size sets: one XML file per set in a folder ("Bodies" in the application data
// folder). The manager loads the folder when it is created, hands out the sets, adds and removes
// sets, tells its listeners of every change, and writes every set back when it is destroyed. One
// instance, made by the framework facade. GUI thread only; there are no locks.
#pragma once

#include <QString>

#include <list>

#include "tlsdk/tl_ptr.h"

namespace tlsdk {

class BodyDimension;

class BodyDimensionManager : public TLQPtr {
 public:
  // Every operation does nothing unless overridden.
  class IDelegate {
   public:
    // After add stored the new set.
    virtual void onBodyDimensionAdded(BodyDimension*) {}
    // By remove, before the set's file and the set are deleted.
    virtual void onBodyDimensionRemoved(BodyDimension*) {}
    // A held set's values were fetched for writing.
    virtual void onBodyDimensionChanging(BodyDimension*) {}
    // A held set was marked changed.
    virtual void onBodyDimensionChanged(BodyDimension*) {}
    virtual ~IDelegate() = default;
  };

  // Loads the body-size folder of the application data folder.
  BodyDimensionManager();
  // Loads this folder (created when missing): every regular file that is neither hidden nor a
  // link, whatever its name, in name order without regard to case.
  explicit BodyDimensionManager(const QString& folder);
  // Writes every set: a loaded one to its file, a new one into the folder under its title made
  // into one safe file name, followed by ".xml" and, when that file exists, a number after the
  // extension (Male170.xml, then Male170.xml2, ...).
  ~BodyDimensionManager() override;

  // A copy of the list: loaded sets in load order, then additions.
  std::list<BodyDimension*> bodyDimensions();
  // Holds a copy of the set (with no file: it is written under its title on destruction), tells
  // the listeners and returns the copy.
  BodyDimension* add(const BodyDimension& set);
  // Tells the listeners, deletes the set's file when it was loaded from one and deletes the set. A
  // set the manager does not hold is left alone.
  void remove(BodyDimension* set);

  // false, and nothing changes, for a listener already registered.
  bool addDelegate(IDelegate* delegate);
  // An unknown listener changes nothing; one removed while the manager tells its listeners is not
  // called for the rest of that round.
  void removeDelegate(IDelegate* delegate);

  // The folder the sets live in, absolute.
  QString folder() const;
};

}  // namespace tlsdk
