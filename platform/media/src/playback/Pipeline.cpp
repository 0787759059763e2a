/*
 * Plays one media file through a GStreamer playbin, sending sound to a chosen sink and drawing
 * video frames into a window with GDI. Opening builds the graph and pre-rolls it, and only then
 * lets end notices through. Afterwards the caller's thread starts, pauses, seeks and queries,
 * while GStreamer's threads bring frames and bus messages straight to the state object. The last
 * frame and the target window share one lock, and a change of either redraws. The callbacks hold a
 * raw pointer to the state, which therefore keeps one heap address until its destructor has
 * stopped those threads.
 */
#include "playback/Pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/WinGdi.h"

namespace plat::media {

namespace {

// The longest wait for a state change to settle. Open counts a timeout as failure; SetPlaying and
// SeekTo accept it, as they refuse only GST_STATE_CHANGE_FAILURE.
constexpr GstClockTime kPipelineWait = 15 * GST_SECOND;

bool PipelineInitialised() {
  // Runs once, even with several threads opening at the same time. The result is kept, so a failed
  // start is not tried again.
  static const bool ok = [] {
    GError* error = nullptr;
    const gboolean done = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return done != FALSE;
  }();
  return ok;
}

struct PipelineUnref {
  void operator()(gpointer p) const noexcept {
    if (p) gst_object_unref(p);
  }
};

std::mutex& PipelineTestSinkLock() {
  static std::mutex lock;
  return lock;
}

std::string& PipelineTestSink() {
  static std::string sink;
  return sink;
}

// The sound output: a test's element, else the one ORVIDA_MEDIA_AUDIO_SINK
// names, else the system's default; a sink that can wait for the clock does.
GstElement* PipelineAudioSink() {
  std::string name;
  {
    std::lock_guard guard(PipelineTestSinkLock());
    name = PipelineTestSink();
  }
  if (name.empty())
    if (const char* variable = std::getenv("ORVIDA_MEDIA_AUDIO_SINK")) name = variable;
  GstElement* sink = gst_element_factory_make(name.empty() ? "autoaudiosink" : name.c_str(), nullptr);
  // Tested first because setting a property an element lacks only raises a warning. With sync on,
  // "fakesink" discards at playback speed instead of as fast as data comes.
  if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
    g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

}  // namespace

struct Pipeline::State {
  GstElement* playbin = nullptr;
  GstElement* videoSink = nullptr;  // owned by playbin
  EndHandler onEnd;
  // Atomic because the opening thread sets it while GStreamer's threads read it. Until then a
  // failure reaches the caller through Open's result alone.
  std::atomic<bool> armed{false};  // no end notices while opening

  // The video target and the last frame, shared with the streaming thread.
  std::mutex videoLock;
  HWND window = nullptr;
  RECT destination{0, 0, 0, 0};
  int frameWidth = 0;
  int frameHeight = 0;
  std::vector<BYTE> frame;  // top-down 32-bit rows, blue green red x

  ~State() {
    if (playbin) {
      // Going to the null state stops the streaming threads, so no frame callback can use this
      // object while its members are destroyed. It has to come before the release.
      gst_element_set_state(playbin, GST_STATE_NULL);
      GstBus* bus = gst_element_get_bus(playbin);
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
      gst_object_unref(playbin);
    }
  }

  // Called on whichever thread posts the message, so no main loop is needed. The end handler runs
  // on that thread as well and must not change the pipeline's state from here.
  static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<State*>(data);
    if (!self->armed || !self->onEnd) return GST_BUS_DROP;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
      self->onEnd(true);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
      self->onEnd(false);
    return GST_BUS_DROP;
  }

  // Pre-roll frames take the same path as played ones, so opening a file or seeking while paused
  // also brings a picture.
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer data, bool preroll) {
    auto* self = static_cast<State*>(data);
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const int width = GST_VIDEO_INFO_WIDTH(&info);
      const int height = GST_VIDEO_INFO_HEIGHT(&info);
      const size_t stride = static_cast<size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
      const size_t row = static_cast<size_t>(width) * 4;
      // Rows may be padded, and the last one need not be. With width 100, height 50 and a stride
      // of 448, a row is 400 bytes and the buffer needs 448 * 49 + 400 = 22352.
      if (width > 0 && height > 0 && stride >= row && map.size >= stride * static_cast<size_t>(height - 1) + row) {
        std::lock_guard guard(self->videoLock);
        self->frameWidth = width;
        self->frameHeight = height;
        self->frame.resize(row * static_cast<size_t>(height));
        // Copied row by row to drop the padding, since the drawing code expects rows of exactly
        // width * 4 bytes.
        for (int y = 0; y < height; ++y)
          std::memcpy(self->frame.data() + row * static_cast<size_t>(y), map.data + stride * static_cast<size_t>(y),
                      row);
        self->DrawFrameLocked();
      }
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  // Stretches the last frame into the target rectangle (with videoLock held).
  void DrawFrameLocked() {
    if (!window || frame.empty() || destination.right <= destination.left || destination.bottom <= destination.top)
      return;
    HDC target = ::GetDC(window);
    if (!target) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = frameWidth;
    // A negative height makes the bitmap top-down, matching the order of the rows in frame.
    bmi.bmiHeader.biHeight = -frameHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(target, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = section ? ::CreateCompatibleDC(target) : nullptr;
    if (memory) {
      std::memcpy(bits, frame.data(), frame.size());
      // The former bitmap is selected back before the deletes, because GDI does not delete a
      // bitmap that is still selected into a device context.
      HGDIOBJ before = ::SelectObject(memory, section);
      ::StretchBlt(target, destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top, memory, 0, 0, frameWidth, frameHeight, SRCCOPY);
      ::SelectObject(memory, before);
      ::DeleteDC(memory);
    }
    if (section) ::DeleteObject(section);
    ::ReleaseDC(window, target);
  }
};

AudioSinkForTesting::AudioSinkForTesting(const char* element) {
  std::lock_guard guard(PipelineTestSinkLock());
  PipelineTestSink() = element ? element : "";
}

AudioSinkForTesting::~AudioSinkForTesting() {
  std::lock_guard guard(PipelineTestSinkLock());
  PipelineTestSink().clear();
}

Pipeline::Pipeline(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Pipeline::~Pipeline() = default;

MCIERROR Pipeline::Open(const std::string& posixPath, EndHandler onEnd, std::unique_ptr<Pipeline>& pipeline) {
  // Cleared first, so after any failure the caller holds no pipeline.
  pipeline.reset();
  if (!PipelineInitialised()) return MCIERR_CANNOT_LOAD_DRIVER;
  auto state = std::make_unique<State>();
  state->onEnd = std::move(onEnd);
  state->playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* audio = PipelineAudioSink();
  state->videoSink = gst_element_factory_make("appsink", nullptr);
  // The sinks do not belong to playbin yet, so they are released here; the state's destructor
  // releases only playbin.
  if (!state->playbin || !audio || !state->videoSink) {
    if (audio) gst_object_unref(audio);
    if (state->videoSink) gst_object_unref(state->videoSink);
    state->videoSink = nullptr;
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
  gst_object_ref_sink(state->playbin);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  // BGRx is the layout the 32-bit bitmap needs. One buffer with dropping means that slow drawing
  // loses frames instead of holding up playback.
  g_object_set(state->videoSink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* sink, gpointer data) { return State::OnSample(sink, data, false); };
  callbacks.new_preroll = [](GstAppSink* sink, gpointer data) { return State::OnSample(sink, data, true); };
  gst_app_sink_set_callbacks(GST_APP_SINK(state->videoSink), &callbacks, state.get(), nullptr);
  // Text streams are not shown.
  gint flags = 0;
  g_object_get(state->playbin, "flags", &flags, nullptr);
  flags &= ~0x4;  // GST_PLAY_FLAG_TEXT
  g_object_set(state->playbin, "audio-sink", audio, "video-sink", state->videoSink, "flags", flags, nullptr);
  gchar* uri = gst_filename_to_uri(posixPath.c_str(), nullptr);
  if (!uri) return MCIERR_FILE_NOT_FOUND;
  g_object_set(state->playbin, "uri", uri, nullptr);
  g_free(uri);
  GstBus* bus = gst_element_get_bus(state->playbin);
  gst_bus_set_sync_handler(bus, &State::OnBusMessage, state.get(), nullptr);
  gst_object_unref(bus);
  // Pre-rolled, the file is known to play and its streams are known.
  if (gst_element_set_state(state->playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(state->playbin, nullptr, nullptr, kPipelineWait) != GST_STATE_CHANGE_SUCCESS)
    return MCIERR_INVALID_FILE;
  {
    std::unique_ptr<Pipeline> opened(new Pipeline(nullptr));
    // Stays 0 by 0 for a file without video. The size can be read here because pre-roll has
    // already settled the caps.
    SIZE native{0, 0};
    gint videos = 0;
    g_object_get(state->playbin, "n-video", &videos, nullptr);
    if (videos > 0) {
      GstPad* pad = nullptr;
      g_signal_emit_by_name(state->playbin, "get-video-pad", 0, &pad);
      if (pad) {
        if (GstCaps* current = gst_pad_get_current_caps(pad)) {
          GstVideoInfo info;
          if (gst_video_info_from_caps(&info, current)) native = SIZE{GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
          gst_caps_unref(current);
        }
        gst_object_unref(pad);
      }
    }
    // End notices from now on.
    state->armed = true;
    opened->m_state = std::move(state);
    opened->m_native = native;
    pipeline = std::move(opened);
  }
  return 0;
}

bool Pipeline::SetPlaying(bool playing) {
  GstElement* bin = m_state->playbin;
  if (gst_element_set_state(bin, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    return false;
  // The change may complete on other threads, so this waits for it to settle.
  return gst_element_get_state(bin, nullptr, nullptr, kPipelineWait) != GST_STATE_CHANGE_FAILURE;
}

// The flush discards queued data and clears a reached end, so the media can play again. The
// accurate flag seeks to the exact time rather than a nearby key frame. 1500 ms becomes
// 1,500,000,000 ns.
bool Pipeline::SeekTo(int64_t ms) {
  GstElement* bin = m_state->playbin;
  if (!gst_element_seek_simple(bin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                               static_cast<gint64>(ms) * GST_MSECOND))
    return false;
  return gst_element_get_state(bin, nullptr, nullptr, kPipelineWait) != GST_STATE_CHANGE_FAILURE;
}

// Gives -1 when the length is unknown, which callers test as less than zero. Nanoseconds are cut
// to whole milliseconds: 2,999,999 gives 2.
int64_t Pipeline::LengthMs() const {
  gint64 value = -1;
  if (!gst_element_query_duration(m_state->playbin, GST_FORMAT_TIME, &value) || value < 0) return -1;
  return value / GST_MSECOND;
}

int64_t Pipeline::PositionMs() const {
  gint64 value = -1;
  if (!gst_element_query_position(m_state->playbin, GST_FORMAT_TIME, &value) || value < 0) return -1;
  return value / GST_MSECOND;
}

void Pipeline::SetVolume(double volume) { g_object_set(m_state->playbin, "volume", volume, nullptr); }

void Pipeline::SetVideoTarget(HWND window, const RECT& destination) {
  std::lock_guard guard(m_state->videoLock);
  m_state->window = window;
  m_state->destination = destination;
  // Redraws at once, so a paused video shows in its new place without waiting for another frame.
  m_state->DrawFrameLocked();
}

}  // namespace plat::media
