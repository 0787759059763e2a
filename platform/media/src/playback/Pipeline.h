#pragma once
// One media file on GStreamer's playbin: opening and pre-rolling, the
// pipeline's states, seeks, length and position, volume, the video's own
// size, and video frames drawn into a window. GStreamer's headers stay in
// Pipeline.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/Mmsystem.h"

namespace plat::media {

class Pipeline {
 public:
  // Called on a pipeline thread when playback reaches the end (true) or
  // fails (false); it must not call back into the pipeline.
  using EndHandler = std::function<void(bool reachedEnd)>;

  // Opens and pre-rolls the file (a POSIX path); 0, or the MCI error that
  // says why not (MCIERR_INVALID_FILE for what GStreamer cannot play).
  static MCIERROR Open(const std::string& posixPath, EndHandler onEnd, std::unique_ptr<Pipeline>& pipeline);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The pipeline's state, waited for; false when it cannot be reached.
  bool SetPlaying(bool playing);
  // A flushing, accurate seek, waited for; the state stays as it was.
  bool SeekTo(int64_t ms);
  // -1 when unknown.
  int64_t LengthMs() const;
  int64_t PositionMs() const;
  // Linear, 1.0 is the file's own level.
  void SetVolume(double volume);
  // The video's width and height (0 x 0 without video).
  SIZE NativeSize() const { return m_native; }
  // Frames from now on go into this window's client area at the rectangle
  // (null window: dropped); the last frame is drawn again at once.
  void SetVideoTarget(HWND window, const RECT& destination);

 private:
  struct State;
  explicit Pipeline(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
  SIZE m_native{0, 0};
};

}  // namespace plat::media
