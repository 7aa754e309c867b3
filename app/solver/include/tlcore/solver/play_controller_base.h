// File players: the interface every player of recordings offers, and the one over the library's
// raw-file playback.
#pragma once

#include <string>

namespace tlcore {
namespace solver {

class IPlayControllerBase {
 public:
  class IDelegate {
   public:
    // One played frame; arrives on the player's own thread.
    virtual void OnPlayingProgress(int position, int total, IPlayControllerBase* player) = 0;
    virtual ~IDelegate() = default;
  };

  virtual ~IPlayControllerBase() = default;
  virtual void SetDelegate(IDelegate* delegate) = 0;
  virtual IDelegate* GetDelegate() = 0;
  virtual bool IsSupportedFile(const std::string& suffix) = 0;
  virtual bool Open(const std::string& path) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void EnableReversePlay(bool reverse) = 0;
  virtual int GetTotalFrames() = 0;
  virtual int GetPlayingPosition() = 0;
  virtual void SetPlayingPosition(int frame) = 0;
  virtual void SetToNext() = 0;
  virtual void SetToPrev() = 0;
  virtual void SetSpeed(float speed) = 0;
  virtual void Close() = 0;
};

// The library's raw-file player. Results of the library pass through unchanged.
class RawPlayControllerBase : public IPlayControllerBase {
 public:
  // Registers the playing-progress callback with this object.
  RawPlayControllerBase();
  ~RawPlayControllerBase() override;

  // Opens a recording (running mode 1 only); true when the library reports its avatars.
  bool Open(const std::string& path) override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  void EnableReversePlay(bool reverse) override;
  int GetTotalFrames() override;
  int GetPlayingPosition() override;
  void SetPlayingPosition(int frame) override;
  void SetToNext() override;
  void SetToPrev() override;
  void SetSpeed(float speed) override;
  void Close() override;

  // One played frame, on the library's playback thread.
  virtual void OnPlayingProgress(int position, int total) = 0;

  // The avatar count the library reported for the last Open, 0 when it failed.
  int GetOpenResult() const { return openResult_; }

  static void PlayingProgressTrampoline(void* self, int position, int total);

 private:
  int openResult_ = 0;
};

}  // namespace solver
}  // namespace tlcore
