// The process's clipboard: who has it open, and the blocks by format. One
// lock guards it; blocks are freed after the lock is let go.
#include "ui/Clipboard.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/DragDrop.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

// Shared between threads, so its fields are read and changed with lock held. The handles in
// formats belong to the clipboard: they are freed when it is emptied, when its contents are
// replaced, or when another block is placed for the same format.
struct ClipboardState {
  std::mutex lock;
  bool open = false;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  std::vector<std::pair<UINT, HGLOBAL>> formats;  // in the order placed
  // Emptied or placed on since it was opened: the desktop's clipboard gets
  // what it holds when it is closed.
  bool changed = false;

  // Tests open first, because closing clears only that flag and leaves the old openThread behind.
  // The caller must already hold lock.
  bool OpenByCallerLocked() const { return open && openThread == ::GetCurrentThreadId(); }
  std::vector<std::pair<UINT, HGLOBAL>>::iterator FindLocked(UINT format) {
    return std::find_if(formats.begin(), formats.end(), [format](const auto& entry) { return entry.first == format; });
  }
};

// Never destroyed, so that a thread ending late at exit can still close it.
ClipboardState& TheClipboard() {
  static ClipboardState* state = new ClipboardState;
  return *state;
}

void FreeClipboardBlocks(const std::vector<HGLOBAL>& blocks) {
  for (HGLOBAL block : blocks) ::GlobalFree(block);
}

// Closes the clipboard when a thread that has it open ends.
struct ClipboardThreadCloser {
  // Without this, a thread that ended before calling CloseClipboard would leave other threads
  // refused with ERROR_ACCESS_DENIED. The blocks it placed stay.
  ~ClipboardThreadCloser() {
    ClipboardState& state = TheClipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.OpenByCallerLocked()) state.open = false;
  }
};

}  // namespace

BOOL OpenClipboard(HWND hWndNewOwner) {
  if (hWndNewOwner && !IsWindow(hWndNewOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Constructed the first time a thread gets here, which is what makes its destructor run when
  // that thread ends.
  thread_local ClipboardThreadCloser closer;
  (void)closer;
  ClipboardState& state = TheClipboard();
  std::lock_guard<std::mutex> guard(state.lock);
  // The same thread may open again with the same window, null included; another window is refused
  // even on that thread. Opens are not counted, so one CloseClipboard ends them.
  if (state.open && (state.openThread != ::GetCurrentThreadId() || state.openWindow != hWndNewOwner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  state.open = true;
  state.openThread = ::GetCurrentThreadId();
  state.openWindow = hWndNewOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  plat::ui::DragFormats placed;
  bool changed = false;
  {
    ClipboardState& state = TheClipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.OpenByCallerLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    state.open = false;
    changed = state.changed;
    state.changed = false;
    // The bytes are copied under the lock, since another thread could open the clipboard and free
    // these blocks once it is released. The host is called without the lock, so a call back into
    // the clipboard from there does not deadlock.
    if (changed)
      for (const auto& entry : state.formats) placed.emplace_back(entry.first, plat::ui::GlobalBlockBytes(entry.second));
  }
  // What the program placed is offered to other programs while a GUI runs.
  if (changed)
    if (auto* host = plat::ui::detail::RunningGuiHost()) host->ClipboardPlaced(placed);
  return TRUE;
}

BOOL EmptyClipboard() {
  std::vector<HGLOBAL> freed;
  {
    ClipboardState& state = TheClipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.OpenByCallerLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    for (const auto& entry : state.formats) freed.push_back(entry.second);
    state.formats.clear();
    state.changed = true;
  }
  FreeClipboardBlocks(freed);
  return TRUE;
}

// On success the clipboard owns hMem and the caller must not free it. Each failure returns null
// before anything is changed, so the block stays the caller's.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  std::vector<HGLOBAL> freed;
  {
    ClipboardState& state = TheClipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.OpenByCallerLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    // In Win32 a null handle promises data to be rendered later; here it is refused.
    if (!hMem) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    if (uFormat == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Only a live block can be owned, and freed later.
    if (::GlobalFlags(hMem) == GMEM_INVALID_HANDLE) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    state.changed = true;
    auto it = state.FindLocked(uFormat);
    if (it == state.formats.end()) {
      state.formats.emplace_back(uFormat, hMem);
    } else {
      // Placing the same handle again for its format must not free it, or the list would keep a
      // dead handle.
      if (it->second != hMem) freed.push_back(it->second);
      it->second = hMem;
    }
  }
  FreeClipboardBlocks(freed);
  return hMem;
}

// The handle returned is still the clipboard's own, so the caller reads it but does not free it.
HANDLE GetClipboardData(UINT uFormat) {
  ClipboardState& state = TheClipboard();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.OpenByCallerLocked()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = state.FindLocked(uFormat);
  return it == state.formats.end() ? nullptr : it->second;
}

// Needs no open clipboard, unlike GetClipboardData; the same holds for CountClipboardFormats.
BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& state = TheClipboard();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.FindLocked(format) != state.formats.end() ? TRUE : FALSE;
}

int CountClipboardFormats() {
  ClipboardState& state = TheClipboard();
  std::lock_guard<std::mutex> guard(state.lock);
  return static_cast<int>(state.formats.size());
}

// Walks the formats in the order placed: 0 asks for the first, and a format asks for the one after
// it. With 13 and then 1 placed, the calls 0, 13, 1 return 13, 1, 0. An unknown format also ends
// the walk. NO_ERROR tells that end from a clipboard that is not open.
UINT EnumClipboardFormats(UINT format) {
  ClipboardState& state = TheClipboard();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.OpenByCallerLocked()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  size_t next = 0;
  if (format != 0) {
    auto it = state.FindLocked(format);
    next = it == state.formats.end() ? state.formats.size() : static_cast<size_t>(it - state.formats.begin()) + 1;
  }
  if (next < state.formats.size()) return state.formats[next].first;
  SetLastError(NO_ERROR);
  return 0;
}

// Format names share their numbers with registered window messages: one string gives the same
// number in both.
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) { return RegisterWindowMessageW(lpszFormat); }

namespace plat::ui::detail {

// Swaps in new contents without opening the clipboard. It leaves changed alone, so this
// replacement does not by itself cause a ClipboardPlaced call at the next close. A format whose
// block cannot be allocated is left out.
void ReplaceClipboardContents(const DragFormats& formats) {
  std::vector<std::pair<UINT, HGLOBAL>> blocks;
  for (const auto& [format, bytes] : formats)
    if (HGLOBAL block = GlobalBlockOf(bytes)) blocks.emplace_back(format, block);
  std::vector<HGLOBAL> freed;
  {
    ClipboardState& state = TheClipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    for (const auto& entry : state.formats) freed.push_back(entry.second);
    state.formats = std::move(blocks);
  }
  FreeClipboardBlocks(freed);
}

}  // namespace plat::ui::detail

namespace plat::ui {

std::u16string ClipboardText(HWND owner) {
  std::u16string text;
  if (!::OpenClipboard(owner)) return text;
  if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
    const auto* in = static_cast<const char16_t*>(GlobalLock(block));
    const size_t units = GlobalSize(block) / sizeof(char16_t);
    // A block may be larger than its text, so the copy stops at the first NUL, or at the block's
    // end if there is none.
    if (in) text.assign(in, std::find(in, in + units, u'\0'));
    GlobalUnlock(block);
  }
  ::CloseClipboard();
  return text;
}

bool SetClipboardText(HWND owner, const std::u16string& text) {
  // One extra unit holds the closing NUL: "abc" takes 4 units, 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  auto* out = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\0';
  GlobalUnlock(block);
  if (!::OpenClipboard(owner)) {
    GlobalFree(block);
    return false;
  }
  ::EmptyClipboard();
  const bool placed = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  // A refused block was not taken over, so it is freed here.
  if (!placed) GlobalFree(block);
  ::CloseClipboard();
  return placed;
}

}  // namespace plat::ui
