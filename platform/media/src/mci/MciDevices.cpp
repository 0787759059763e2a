// The MCI devices of the process: the alias table, the commands the system
// sends to an "mpegvideo" device, and the notifications of playback.
#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/Mmsystem.h"
#include "playback/Pipeline.h"
#include "win32/Paths.h"

namespace {

// One open device: its pipeline, its mode and the single notification it can owe. A command holds
// command from start to finish and takes lock for short steps inside it, in that order. No
// pipeline call is made with lock held, because a state change can wait for a streaming thread
// that is itself in OnEnd, waiting for lock.
struct MciDevice {
  MCIDEVICEID id = 0;
  std::u16string alias;  // folded
  // One command at a time on a device.
  std::mutex command;
  // What the pipeline's thread also reads and writes.
  std::mutex lock;
  std::condition_variable stopped;
  DWORD mode = MCI_MODE_STOP;
  // Set when the media ran out or a seek landed on its length. A play then completes at once, and
  // the position is reported as the length.
  bool atEnd = false;
  HWND notifyWindow = nullptr;  // of the pending notification
  bool notifyPending = false;
  // The command's own state (under command).
  DWORD volume = 1000;
  HWND videoWindow = nullptr;
  bool destinationPut = false;
  RECT destination{0, 0, 0, 0};  // left, top, right, bottom
  std::unique_ptr<plat::media::Pipeline> pipeline;

  // The pipeline goes first, while the locks and the condition variable that OnEnd uses still
  // exist.
  ~MciDevice() { pipeline.reset(); }

  // Answers the pending notification and forgets it, so a command gets at most one result. With
  // nothing pending it posts nothing, and callers need not check.
  void PostLocked(WPARAM result) {
    if (notifyPending && notifyWindow) ::PostMessageW(notifyWindow, MM_MCINOTIFY, result, static_cast<LPARAM>(id));
    notifyPending = false;
    notifyWindow = nullptr;
  }
  // A new command that asks to be told: the one waiting is superseded.
  void TakeNotifyLocked(DWORD_PTR callback) {
    if (notifyPending) PostLocked(MCI_NOTIFY_SUPERSEDED);
    notifyWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(callback));
    notifyPending = true;
  }
  void OnEnd(bool reachedEnd) {
    std::lock_guard guard(lock);
    // Runs on the pipeline's thread. An end that arrives after a stop, pause, seek or close has
    // changed the mode is ignored, so no second result follows that command's own.
    if (mode != MCI_MODE_PLAY) return;
    mode = MCI_MODE_STOP;
    // An error leaves this false, so a later play tries the pipeline again instead of completing
    // at once.
    atEnd = reachedEnd;
    PostLocked(reachedEnd ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE);
    stopped.notify_all();
  }
  // The client area of the video window, or the rectangle put.
  RECT Destination() const {
    if (destinationPut || !videoWindow) return destination;
    RECT client{0, 0, 0, 0};
    ::GetClientRect(videoWindow, &client);
    return client;
  }
  // Has to follow a change of videoWindow or of the destination, since the pipeline draws from its
  // own copy of both.
  void UpdateVideoTarget() {
    if (pipeline) pipeline->SetVideoTarget(videoWindow, Destination());
  }
};

// The lock guards the map and the arrival of a device's pipeline; it is not held while a file
// opens or a device's locks are taken. An entry without a pipeline is still opening: it reserves
// its alias and id, but commands do not find it.
struct MciTable {
  std::mutex lock;
  std::map<MCIDEVICEID, std::shared_ptr<MciDevice>> devices;
  static MciTable& Get() {
    // Never destroyed: devices may be closed at process exit.
    static MciTable* table = new MciTable;
    return *table;
  }
};

// Folds only ASCII A to Z, by adding 32: "Movie" becomes "movie", while accented letters stay as
// they are. Null gives an empty string, which matches no device, since MciOpen refuses empty
// names.
std::u16string MciFoldAlias(LPCWSTR text) {
  std::u16string folded;
  for (; text && *text; ++text) folded.push_back(*text >= u'A' && *text <= u'Z' ? char16_t(*text + 32) : *text);
  return folded;
}

// Returns a shared reference, so the device outlives a close on another thread. Its pipeline may
// be gone by the time the caller holds command, so the caller has to test it again.
std::shared_ptr<MciDevice> MciFindDevice(MCIDEVICEID id) {
  MciTable& table = MciTable::Get();
  std::lock_guard guard(table.lock);
  auto it = table.devices.find(id);
  return it == table.devices.end() || !it->second->pipeline ? nullptr : it->second;
}

template <typename Params>
Params* MciParams(DWORD_PTR dwParam) {
  return reinterpret_cast<Params*>(dwParam);
}

// A command that completes at once tells its window at once.
void MciNotifyDone(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  if (!(flags & MCI_NOTIFY) || !dwParam) return;
  std::lock_guard guard(device.lock);
  // Taking the slot supersedes a play still waiting: a status query with MCI_NOTIFY during such a
  // play posts MCI_NOTIFY_SUPERSEDED for the play, then MCI_NOTIFY_SUCCESSFUL for the query.
  device.TakeNotifyLocked(MciParams<MCI_GENERIC_PARMS>(dwParam)->dwCallback);
  device.PostLocked(MCI_NOTIFY_SUCCESSFUL);
}

// Reserves the alias and id, opens the file without the table lock, then either publishes the
// pipeline or withdraws the reservation. Flags and names are checked first, so those failures
// leave nothing to undo.
MCIERROR MciOpen(DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_OPEN_PARMSW>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  if ((flags & MCI_OPEN_TYPE) && MciFoldAlias(params->lpstrDeviceType) != u"mpegvideo")
    return MCIERR_INVALID_DEVICE_NAME;
  if (!(flags & MCI_OPEN_ELEMENT) || !params->lpstrElementName || !*params->lpstrElementName)
    return MCIERR_FILENAME_REQUIRED;
  if ((flags & MCI_OPEN_ALIAS) && (!params->lpstrAlias || !*params->lpstrAlias)) return MCIERR_MISSING_PARAMETER;
  auto device = std::make_shared<MciDevice>();
  // Without MCI_OPEN_ALIAS the element name is the alias, so opening one path twice that way gives
  // MCIERR_DUPLICATE_ALIAS.
  device->alias = MciFoldAlias((flags & MCI_OPEN_ALIAS) ? params->lpstrAlias : params->lpstrElementName);
  MciTable& table = MciTable::Get();
  {
    // The alias is taken before the (slow) open, so a second open under it
    // fails while the first is still opening.
    std::lock_guard guard(table.lock);
    for (const auto& [id, other] : table.devices)
      if (other->alias == device->alias) return MCIERR_DUPLICATE_ALIAS;
    // The lowest free number from 1: with 1 and 3 in use, the new device is 2. Zero is left out
    // because mciGetDeviceIDW returns it for no device.
    MCIDEVICEID id = 1;
    while (table.devices.count(id)) ++id;
    device->id = id;
    table.devices[id] = device;
  }
  MCIERROR result = 0;
  const auto posix = plat::ToPosixPath(params->lpstrElementName);
  struct stat info {};
  // Tested first, so that a missing path or a directory is reported as not found rather than as
  // unplayable.
  if (!posix || ::stat(posix->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result = MCIERR_FILE_NOT_FOUND;
  } else {
    MciDevice* raw = device.get();
    std::unique_ptr<plat::media::Pipeline> pipeline;
    // The handler holds a raw pointer because a shared one would make a cycle from device to
    // pipeline to handler and back, and the device would never be freed. The pipeline is destroyed
    // before its device, so the pointer stays valid.
    result = plat::media::Pipeline::Open(*posix, [raw](bool reachedEnd) { raw->OnEnd(reachedEnd); }, pipeline);
    if (result == 0) {
      std::lock_guard guard(table.lock);
      // From here on commands find the device; MciFindDevice and mciGetDeviceIDW test this pointer
      // under the same lock.
      device->pipeline = std::move(pipeline);
    }
  }
  if (result != 0) {
    std::lock_guard guard(table.lock);
    table.devices.erase(device->id);
    return result;
  }
  params->wDeviceID = device->id;
  MciNotifyDone(*device, flags, dwParam);
  return 0;
}

// Takes the matching devices out of the table, so no new command finds them, then ends each under
// its command lock. Devices still opening are passed over. Closing all succeeds even with none
// open.
MCIERROR MciClose(MCIDEVICEID id, DWORD_PTR flags, DWORD_PTR dwParam) {
  MciTable& table = MciTable::Get();
  std::vector<std::shared_ptr<MciDevice>> closing;
  {
    std::lock_guard guard(table.lock);
    for (auto it = table.devices.begin(); it != table.devices.end();) {
      if ((id == MCI_ALL_DEVICE_ID || it->first == id) && it->second->pipeline) {
        closing.push_back(it->second);
        it = table.devices.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (closing.empty()) return id == MCI_ALL_DEVICE_ID ? 0 : MCIERR_INVALID_DEVICE_ID;
  for (auto& device : closing) {
    std::lock_guard command(device->command);
    {
      std::lock_guard guard(device->lock);
      // Set before the pipeline goes, so an end arriving during teardown is ignored. The lock is
      // released before the reset, which waits for threads that may be inside OnEnd.
      device->mode = MCI_MODE_STOP;
      device->PostLocked(MCI_NOTIFY_ABORTED);
      device->stopped.notify_all();
    }
    device->pipeline.reset();
    if (flags & MCI_NOTIFY && dwParam && id != MCI_ALL_DEVICE_ID) {
      std::lock_guard guard(device->lock);
      device->TakeNotifyLocked(MciParams<MCI_GENERIC_PARMS>(dwParam)->dwCallback);
      device->PostLocked(MCI_NOTIFY_SUCCESSFUL);
    }
  }
  return 0;
}

MCIERROR MciPlay(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_PLAY_PARMS>(dwParam);
  if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !params) return MCIERR_NULL_PARAMETER_BLOCK;
  if (flags & MCI_TO) return MCIERR_UNSUPPORTED_FUNCTION;
  if (flags & MCI_FROM) {
    const int64_t length = device.pipeline->LengthMs();
    // Starting exactly at the length is allowed: with 5000 ms of media, 5000 passes and 5001 is
    // out of range. An unknown length, -1, skips the test.
    if (length >= 0 && params->dwFrom > length) return MCIERR_OUTOFRANGE;
    {
      std::lock_guard guard(device.lock);
      // The play in progress ends here, so that an end it reaches before the seek is not taken for
      // the new play's.
      if (device.mode == MCI_MODE_PLAY) {
        device.mode = MCI_MODE_STOP;
        device.PostLocked(MCI_NOTIFY_ABORTED);
      }
    }
    if (!device.pipeline->SetPlaying(false) || !device.pipeline->SeekTo(params->dwFrom)) return MCIERR_HARDWARE;
    std::lock_guard guard(device.lock);
    device.atEnd = length >= 0 && params->dwFrom >= length;
  }
  {
    std::lock_guard guard(device.lock);
    // Supersedes a notification still waiting; without MCI_NOTIFY that one stays and is answered
    // by this play.
    if (flags & MCI_NOTIFY) device.TakeNotifyLocked(params->dwCallback);
    if (device.atEnd) {
      // Nothing left to play: done at once.
      device.mode = MCI_MODE_STOP;
      device.PostLocked(MCI_NOTIFY_SUCCESSFUL);
      return 0;
    }
    // Has to come before the start: a very short file can end before SetPlaying returns, and OnEnd
    // ignores an end in any other mode.
    device.mode = MCI_MODE_PLAY;
  }
  device.pipeline->SetVolume(device.volume / 1000.0);
  if (!device.pipeline->SetPlaying(true)) {
    std::lock_guard guard(device.lock);
    device.mode = MCI_MODE_STOP;
    device.PostLocked(MCI_NOTIFY_FAILURE);
    return MCIERR_HARDWARE;
  }
  if (flags & MCI_WAIT) {
    std::unique_lock guard(device.lock);
    // Waiting releases the lock, so OnEnd can change the mode. Testing the mode also covers an end
    // that came before the wait, and spurious wake-ups.
    device.stopped.wait(guard, [&] { return device.mode != MCI_MODE_PLAY; });
  }
  return 0;
}

// A stop answers the waiting play with MCI_NOTIFY_ABORTED; a pause leaves it waiting. The pipeline
// is only paused in both cases, so a later play goes on from the same position. Pausing a device
// that is not playing succeeds and leaves its mode alone.
MCIERROR MciStopOrPause(MciDevice& device, UINT command, DWORD_PTR flags, DWORD_PTR dwParam) {
  {
    std::lock_guard guard(device.lock);
    if (command == MCI_STOP) {
      device.PostLocked(MCI_NOTIFY_ABORTED);
      device.mode = MCI_MODE_STOP;
      device.stopped.notify_all();
    } else if (device.mode == MCI_MODE_PLAY) {
      device.mode = MCI_MODE_PAUSE;
      device.stopped.notify_all();
    }
  }
  if (!device.pipeline->SetPlaying(false)) return MCIERR_HARDWARE;
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciResume(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  {
    std::lock_guard guard(device.lock);
    if (device.mode == MCI_MODE_STOP) return MCIERR_NONAPPLICABLE_FUNCTION;
    if (device.mode == MCI_MODE_PAUSE) {
      device.mode = MCI_MODE_PLAY;
      // A seek during the pause landed on the end, so the play is complete without starting the
      // pipeline.
      if (device.atEnd) {
        device.mode = MCI_MODE_STOP;
        device.PostLocked(MCI_NOTIFY_SUCCESSFUL);
        return 0;
      }
    }
  }
  if (!device.pipeline->SetPlaying(true)) return MCIERR_HARDWARE;
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciSeek(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_SEEK_PARMS>(dwParam);
  const DWORD_PTR where = flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END);
  if (!where) return MCIERR_MISSING_PARAMETER;
  // Exactly one target is accepted; two together are refused.
  if (where != MCI_TO && where != MCI_SEEK_TO_START && where != MCI_SEEK_TO_END) return MCIERR_FLAGS_NOT_COMPATIBLE;
  if ((where == MCI_TO || (flags & MCI_NOTIFY)) && !params) return MCIERR_NULL_PARAMETER_BLOCK;
  const int64_t length = device.pipeline->LengthMs();
  int64_t target = where == MCI_TO ? params->dwTo : 0;
  if (where == MCI_SEEK_TO_END) target = length < 0 ? 0 : length;
  if (length >= 0 && target > length) return MCIERR_OUTOFRANGE;
  {
    // A seek ends playback (the device stops at the new position); a
    // paused play stays paused there and keeps its notification.
    std::lock_guard guard(device.lock);
    if (device.mode == MCI_MODE_PLAY) {
      device.mode = MCI_MODE_STOP;
      device.PostLocked(MCI_NOTIFY_ABORTED);
      device.stopped.notify_all();
    }
  }
  if (!device.pipeline->SetPlaying(false) || !device.pipeline->SeekTo(target)) return MCIERR_HARDWARE;
  {
    std::lock_guard guard(device.lock);
    // With 8000 ms of media, a seek to 8000 sets this and the next play completes at once; a seek
    // to 7999 clears it.
    device.atEnd = length >= 0 && target >= length;
  }
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciStatus(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_STATUS_PARMS>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  switch (params->dwItem) {
    case MCI_STATUS_LENGTH: {
      const int64_t length = device.pipeline->LengthMs();
      if (length < 0) return MCIERR_DEVICE_NOT_READY;
      params->dwReturn = static_cast<DWORD_PTR>(length);
      break;
    }
    case MCI_STATUS_POSITION: {
      bool atEnd = false;
      {
        std::lock_guard guard(device.lock);
        atEnd = device.atEnd;
      }
      // At the end the length is returned, so the two agree there. An unknown position, -1,
      // becomes 0, since the cast would turn it into a huge number.
      const int64_t position = atEnd ? device.pipeline->LengthMs() : device.pipeline->PositionMs();
      params->dwReturn = static_cast<DWORD_PTR>(position < 0 ? 0 : position);
      break;
    }
    case MCI_STATUS_MODE: {
      std::lock_guard guard(device.lock);
      params->dwReturn = device.mode;
      break;
    }
    case MCI_STATUS_TIME_FORMAT:
      params->dwReturn = MCI_FORMAT_MILLISECONDS;
      break;
    case MCI_STATUS_READY:
      params->dwReturn = TRUE;
      break;
    case MCI_DGV_STATUS_VOLUME:
      params->dwReturn = device.volume;
      break;
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciSet(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_SET_PARMS>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_SET_TIME_FORMAT)) return MCIERR_MISSING_PARAMETER;
  if (params->dwTimeFormat != MCI_FORMAT_MILLISECONDS) return MCIERR_BAD_TIME_FORMAT;
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciSetAudio(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_DGV_SETAUDIO_PARMSW>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_DGV_SETAUDIO_ITEM) || !(flags & MCI_DGV_SETAUDIO_VALUE)) return MCIERR_MISSING_PARAMETER;
  if (params->dwItem != MCI_DGV_SETAUDIO_VOLUME) return MCIERR_UNSUPPORTED_FUNCTION;
  if (params->dwValue > 1000) return MCIERR_OUTOFRANGE;
  device.volume = params->dwValue;
  // 250 becomes 0.25. The stored value also serves MCI_DGV_STATUS_VOLUME and MciPlay, which
  // applies it again before starting.
  device.pipeline->SetVolume(device.volume / 1000.0);
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciWindow(MciDevice& device, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_DGV_WINDOW_PARMSW>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_DGV_WINDOW_HWND)) return MCIERR_UNSUPPORTED_FUNCTION;
  if (params->hWnd && !::IsWindow(params->hWnd)) return MCIERR_OUTOFRANGE;
  device.videoWindow = params->hWnd;
  device.UpdateVideoTarget();
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

MCIERROR MciWhereOrPut(MciDevice& device, UINT command, DWORD_PTR flags, DWORD_PTR dwParam) {
  auto* params = MciParams<MCI_DGV_RECT_PARMS>(dwParam);
  if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
  // The WHERE flags serve MCI_PUT too, whose source and destination flags have the same values.
  const bool source = flags & MCI_DGV_WHERE_SOURCE;
  const bool destination = flags & MCI_DGV_WHERE_DESTINATION;
  if (source == destination) return source ? MCIERR_FLAGS_NOT_COMPATIBLE : MCIERR_MISSING_PARAMETER;
  if (command == MCI_WHERE) {
    RECT r{0, 0, 0, 0};
    if (source) {
      const SIZE native = device.pipeline->NativeSize();
      r = RECT{0, 0, native.cx, native.cy};
    } else {
      const RECT d = device.Destination();
      r = RECT{d.left, d.top, d.right - d.left, d.bottom - d.top};
    }
    params->rc = r;
  } else {
    if (source) return MCIERR_UNSUPPORTED_FUNCTION;
    if (flags & MCI_DGV_RECT) {
      const RECT& r = params->rc;
      if (r.right < 0 || r.bottom < 0) return MCIERR_OUTOFRANGE;
      // Width and height become edges: 10, 20, 300, 200 is stored as 10, 20, 310, 220, and
      // MCI_WHERE turns it back.
      device.destination = RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
      device.destinationPut = true;
    } else {
      device.destinationPut = false;
    }
    device.UpdateVideoTarget();
  }
  MciNotifyDone(device, flags, dwParam);
  return 0;
}

}  // namespace

MCIDEVICEID mciGetDeviceIDW(LPCWSTR pszDevice) {
  const std::u16string alias = MciFoldAlias(pszDevice);
  MciTable& table = MciTable::Get();
  std::lock_guard guard(table.lock);
  for (const auto& [id, device] : table.devices)
    if (device->pipeline && device->alias == alias) return id;
  return 0;
}

// Open and close work on the table and so come before the lookup; close is the one command that
// acts on all devices. The rest run under one device's command lock, so its commands go one at a
// time while other devices carry on.
MCIERROR mciSendCommandW(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
  if (uMsg == MCI_OPEN) return MciOpen(fdwCommand, dwParam);
  if (uMsg == MCI_CLOSE) return MciClose(IDDevice, fdwCommand, dwParam);
  if (IDDevice == MCI_ALL_DEVICE_ID) return MCIERR_CANNOT_USE_ALL;
  std::shared_ptr<MciDevice> device = MciFindDevice(IDDevice);
  if (!device) return MCIERR_INVALID_DEVICE_ID;
  // Declared after device, so it unlocks before the reference that may be the mutex's last owner
  // is dropped.
  std::lock_guard command(device->command);
  if (!device->pipeline) return MCIERR_INVALID_DEVICE_ID;  // closed meanwhile
  // The handlers use the pipeline without a test of their own. They rely on the one just made and
  // on command being held, which MciClose also takes before its reset.
  switch (uMsg) {
    case MCI_PLAY:
      return MciPlay(*device, fdwCommand, dwParam);
    case MCI_STOP:
    case MCI_PAUSE:
      return MciStopOrPause(*device, uMsg, fdwCommand, dwParam);
    case MCI_RESUME:
      return MciResume(*device, fdwCommand, dwParam);
    case MCI_SEEK:
      return MciSeek(*device, fdwCommand, dwParam);
    case MCI_STATUS:
      return MciStatus(*device, fdwCommand, dwParam);
    case MCI_SET:
      return MciSet(*device, fdwCommand, dwParam);
    case MCI_SETAUDIO:
      return MciSetAudio(*device, fdwCommand, dwParam);
    case MCI_WINDOW:
      return MciWindow(*device, fdwCommand, dwParam);
    case MCI_WHERE:
    case MCI_PUT:
      return MciWhereOrPut(*device, uMsg, fdwCommand, dwParam);
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
