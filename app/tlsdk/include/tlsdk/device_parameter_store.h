// The actors' solving parameters (smoothing, stiffness, contact and constraint options, alignment
// angles, the chosen body-size set), kept per physical device and body configuration: one XML file
// per device in a folder ("DevParams" in the application data folder), and one file beside every
// recording holding the parameters of all its actors, so that a recording replays with the
// parameters it was made with. An actor read from a recording reads its parameters from that file.
//
// The store works on one actor at a time: beginRead or beginWrite loads the actor's file into a
// map of keys to texts, the module reads or sets values, endRead or endWrite finishes (endWrite
// writes the map back). Keys are compared case-sensitively; a getter leaves its output untouched
// when the key is absent, so a module sets its default first. GUI thread only; there are no locks.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <list>
#include <memory>

namespace tlsdk {

// An actor as the store needs to know it: plain values that the actor layer fills in from the
// actor, its device and the recording open.
struct ParameterActor {
  enum class Source {
    kDevice,     // a live actor of a connected device
    kRecording,  // an actor read from the recording open
  };

  Source source = Source::kDevice;
  // The actor's avatar index in the solver.
  int avatarIndex = -1;
  // A device actor: its device family (0 legacy suit, 1 hub, 2 Kinode Pro suit), its hub's serial
  // text as the device reports it (8-bit, empty while unknown), and its sensor combination mode
  // (0 left arm, 1 upper body, 2 full body, 3 lower body, 4 right arm; others undetermined).
  int deviceFamily = -1;
  QByteArray hubSerial;
  int combinationMode = 5;
  // A recording's actor: the path of the recording open.
  QString recordingPath;
};

class DeviceParameterStore {
 public:
  // Device files in the "DevParams" folder of the application data folder.
  DeviceParameterStore();
  // Device files in this folder (created when missing).
  explicit DeviceParameterStore(const QString& folder);
  ~DeviceParameterStore();
  DeviceParameterStore(const DeviceParameterStore&) = delete;
  DeviceParameterStore& operator=(const DeviceParameterStore&) = delete;

  // Makes the actor current and loads its parameters: an empty map when it has no file yet. A
  // file of the older form is converted to the current one (in memory only when it cannot be
  // written); a file that cannot be read as parameters at all is first moved aside with the
  // extension ".bak" (".bak2" when that exists, ...), never overwritten.
  void beginRead(const ParameterActor& actor);
  void beginWrite(const ParameterActor& actor);
  // No actor is current; the map stays until the next load.
  void endRead();
  // Writes the map into the current actor's file, replacing the actor's element (a device file's
  // first actor element, a recording file's element with the actor's index) and keeping the rest.
  // Nothing without a current actor. A file that cannot be written is not reported.
  void endWrite();
  // For each actor in order: loads its own parameters and writes them into the file at xmlPath,
  // replacing the element with the actor's index. The map holds the last actor's parameters.
  void exportTo(const std::list<ParameterActor>& actors, const QString& xmlPath);

  void setString(const QString& key, const QString& value);
  void setInt(const QString& key, int value);
  // Six significant digits in their shortest form: 0.123456789 is stored as 0.123457.
  void setFloat(const QString& key, float value);
  void setDouble(const QString& key, double value);
  // "1" or "0".
  void setBool(const QString& key, bool value);

  bool getString(const QString& key, QString* out) const;
  // A text that is not a decimal integer reads as 0 (and true).
  bool getInt(const QString& key, int* out) const;
  // Parsed as a double and narrowed; 0 when not a number.
  bool getFloat(const QString& key, float* out) const;
  // Parsed at single precision and widened; 0 when not a number.
  bool getDouble(const QString& key, double* out) const;
  // True exactly when the text is the integer 1.
  bool getBool(const QString& key, bool* out) const;

  // The parameters loaded last, in ascending key order.
  QMap<QString, QString> values() const;
  // The actor's file: for a recording's actor the recording's path with its last four characters
  // replaced by ".xml" (empty without a recording path); for a device actor the folder and
  // fileName.
  QString filePath(const ParameterActor& actor) const;
  // A device actor's file name: "legacy_<avatar index>_param.xml", "kinode_<serial>_<part>
  // _param.xml" for a hub, "kinode_pro_<serial>_<part>_param.xml" for a Kinode Pro suit and
  // "_param.xml" for any other family. The part names the combination mode ("leftarm",
  // "upperbody", "fullbody", "lowerbody", "rightarm", empty otherwise). The serial keeps letters,
  // digits, '_' and '-'; any other byte is written as '%' and two hex digits, so that the name
  // stays one file of the folder.
  static QString fileName(const ParameterActor& actor);
  QString folder() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tlsdk
