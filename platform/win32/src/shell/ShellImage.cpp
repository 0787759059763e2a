// The shell's desktop folder with its image extraction and item image
// factory over the thumbnail cache and the desktop's thumbnailers, and the
// drop targets of its items (ShellDrop.cpp).
#include "win32/ShellImage.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include "shell/ShellDropTarget.h"
#include "shell/Thumbnails.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/WinError.h"

// Serves a desktop folder whose items turn into image extractors, drop targets or item images. A
// path or item list is first mapped to the POSIX path of something that exists, and the image
// objects keep that path. Extractor and item factory both get thumbnails from ShellImageThumbnail,
// which tries the cache and then a thumbnailer run through the innermost ShellThumbnailerScope of
// the calling thread. Bitmaps come from maker functions, so SetShellImageBitmaps has to be called
// before images can be made.
struct plat::ShellThumbnailerScope::State {
  ThumbnailerRunner runner = nullptr;
  DWORD_PTR user = 0;
  DWORD timeLimit = 0;
  // "<file>\n<thumbnailer>" of the runs that hit the limit.
  std::set<std::string> timedOut;
  // The scope that was current on the thread when this one was made; the destructor makes it
  // current again.
  State* outer = nullptr;
};

namespace {

std::mutex g_shellImageLock;
plat::ShellImageBitmaps g_shellImageBitmaps;
// Zero means no override, so the scope's own limit applies.
std::atomic<DWORD> g_shellImageTimeLimitOverride{0};
// Kept per thread: a scope lets thumbnailers run only for calls on the thread that made it.
thread_local plat::ShellThumbnailerScope::State* t_shellImageScope = nullptr;

// Hands out a copy taken under the lock, so the makers run without the lock held and one request
// keeps a matching set even while another thread replaces them.
plat::ShellImageBitmaps ShellImageMakers() {
  std::lock_guard<std::mutex> guard(g_shellImageLock);
  return g_shellImageBitmaps;
}

// The Windows path an item list holds.
bool ShellImageItemPath(LPCITEMIDLIST item, std::u16string& path) {
  WCHAR buffer[MAX_PATH];
  if (!SHGetPathFromIDListW(item, buffer)) return false;
  path = buffer;
  return true;
}

HRESULT ShellImageMissing(std::u16string_view path) { return HRESULT_FROM_WIN32(plat::MissingPathError(path)); }

// The file's thumbnail at the size (the larger side): a valid cache entry,
// else the thumbnailer's output when a scope lets it run.
HRESULT ShellImageThumbnail(const std::string& posix, int size, bool cacheOnly, HBITMAP* bitmap) {
  const plat::ShellImageBitmaps makers = ShellImageMakers();
  if (!makers.fromFile) return E_NOTIMPL;
  // The maker takes a Windows path, so a file without one fails like a file that gives no bitmap.
  auto fromFile = [&](const std::string& file) -> HRESULT {
    const auto windows = plat::ToWindowsPath(file);
    *bitmap = windows ? makers.fromFile(*windows) : nullptr;
    return *bitmap ? S_OK : E_FAIL;
  };
  const std::string cached = plat::detail::FindCachedThumbnail(posix, size);
  // A cached file that gives no bitmap is not the end: the thumbnailer still gets its turn.
  if (!cached.empty() && fromFile(cached) == S_OK) return S_OK;
  if (cacheOnly) return E_FAIL;
  const auto thumbnailer = plat::detail::FindThumbnailer(posix);
  if (!thumbnailer) return E_FAIL;
  plat::ShellThumbnailerScope::State* scope = t_shellImageScope;
  if (!scope || !scope->runner) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  // The thumbnailer is part of the key, so a file that timed out with one may still be tried with
  // another.
  const std::string key = posix + "\n" + thumbnailer->file;
  // A pair that hit the limit is not started again in this scope, so asking again costs no second
  // wait.
  if (scope->timedOut.count(key)) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);

  // The output goes to the private temporary folder, and is gone afterwards.
  // The reserved name keeps the output's name, which ends in ".png" as
  // thumbnailers expect, for this run.
  WCHAR folder[MAX_PATH], reserved[MAX_PATH];
  // With 0 as the number, GetTempFileNameW picks an unused name and creates an empty file for it.
  // That is why there are two files to delete: the reserved one and the output beside it.
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, u"thm", 0, reserved)) return E_FAIL;
  const std::u16string output = std::u16string(reserved) + u".png";
  // Set up before the run, so each return below deletes both files. The last return makes the
  // bitmap first, while the output still exists.
  const auto remove = plat::MakeScopeExit([&] {
    DeleteFileW(output.c_str());
    DeleteFileW(reserved);
  });
  const auto outputPosix = plat::ToPosixPath(output);
  if (!outputPosix) return E_FAIL;
  const std::u16string line = plat::detail::ThumbnailerCommandLine(*thumbnailer, posix, *outputPosix, size);
  if (line.empty()) return E_FAIL;
  const DWORD testing = g_shellImageTimeLimitOverride.load();
  // A nonzero override wins: with an override of 50 and a scope limit of 5000, the runner gets 50.
  const plat::ThumbnailerRun run = scope->runner(line, testing ? testing : scope->timeLimit, scope->user);
  if (run.end == plat::ThumbnailerEnd::TimedOut) {
    scope->timedOut.insert(key);
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  }
  if (run.end != plat::ThumbnailerEnd::Ended || run.exitCode != 0) return E_FAIL;
  std::error_code ec;
  // An exit code of 0 does not prove that anything was written. For a missing file file_size sets
  // ec and returns a huge value, not 0, so both tests are needed.
  if (std::filesystem::file_size(*outputPosix, ec) == 0 || ec) return E_FAIL;
  return fromFile(*outputPosix);
}

// Works in two steps: GetLocation records the size and Extract uses it, so Extract gives
// E_UNEXPECTED until a positive size was set. The asynchronous flag is cleared for the caller
// because Extract does all its work before it returns.
class ShellImageExtractor : public IExtractImage {
 public:
  explicit ShellImageExtractor(std::string posix) : m_posix(std::move(posix)) {}

  HRESULT GetLocation(LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize, DWORD,
                      DWORD* pdwFlags) override {
    if (!prgSize || !pdwFlags) return E_INVALIDARG;
    // The larger side decides: 96 by 64 asks for a thumbnail of 96.
    m_size = std::max<LONG>(prgSize->cx, prgSize->cy);
    if (pszPathBuffer && cch > 0) {
      const std::u16string path = plat::ToWindowsPath(m_posix).value_or(std::u16string());
      // One place is kept for the terminator and a longer path is cut: a cch of 4 takes three
      // characters.
      const size_t n = std::min<size_t>(path.size(), cch - 1);
      std::copy_n(path.data(), n, pszPathBuffer);
      pszPathBuffer[n] = 0;
    }
    if (pdwPriority) *pdwPriority = IEIT_PRIORITY_NORMAL;
    *pdwFlags &= ~static_cast<DWORD>(IEIFLAG_ASYNC);
    return S_OK;
  }

  HRESULT Extract(HBITMAP* phBmpThumbnail) override {
    if (!phBmpThumbnail) return E_POINTER;
    *phBmpThumbnail = nullptr;
    if (m_size <= 0) return E_UNEXPECTED;
    return ShellImageThumbnail(m_posix, m_size, false, phBmpThumbnail);
  }

 private:
  std::string m_posix;
  LONG m_size = 0;
};

// Has no state of its own. Each item list carries a whole path, so any instance can serve any
// item, and SHBindToParent can hand out a new one for every parent.
class ShellImageFolder : public IShellFolder {
 public:
  HRESULT ParseDisplayName(HWND, void*, LPCWSTR pszDisplayName, ULONG* pchEaten, PIDLIST_RELATIVE* ppidl,
                           ULONG* pdwAttributes) override {
    if (!pszDisplayName || !ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    if (pchEaten) *pchEaten = 0;
    if (pdwAttributes) *pdwAttributes = 0;
    std::u16string normalized;
    std::string posix;
    const std::u16string path(pszDisplayName);
    if (plat::MapWindowsPath(path, &normalized, &posix) != ERROR_SUCCESS) return ShellImageMissing(path);
    std::error_code ec;
    if (!std::filesystem::exists(posix, ec)) return ShellImageMissing(path);
    *ppidl = plat::ItemIdListFromPath(normalized);
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetUIObjectOf(HWND, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, UINT*, IExtractImage** ppv) override {
    std::string posix;
    if (HRESULT hr = ShellImageUIObjectItem(cidl, apidl, ppv, true, posix); hr != S_OK) return hr;
    // Refuses early when neither a cached thumbnail nor a thumbnailer is found. Passing this test
    // does not promise that Extract will succeed.
    if (plat::detail::FindCachedThumbnail(posix, 0).empty() && !plat::detail::FindThumbnailer(posix))
      return E_NOINTERFACE;
    return (new ShellImageExtractor(posix))->QueryInterface(ppv);
  }

  HRESULT GetUIObjectOf(HWND, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, UINT*, IDropTarget** ppv) override {
    std::string posix;
    // Folders pass this check too; ProgramDropTargetOf then decides whether the item is a program.
    if (HRESULT hr = ShellImageUIObjectItem(cidl, apidl, ppv, false, posix); hr != S_OK) return hr;
    return plat::detail::ProgramDropTargetOf(posix, ppv);
  }

 private:
  // The one item a UI object is asked for, as the POSIX path of an existing
  // file (a regular one where asked); the answer is cleared first.
  template <typename Interface>
  static HRESULT ShellImageUIObjectItem(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, Interface** ppv, bool regularFile,
                                        std::string& posix) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::u16string path;
    if (cidl != 1 || !apidl || !ShellImageItemPath(apidl[0], path)) return E_INVALIDARG;
    if (plat::MapWindowsPath(path, nullptr, &posix) != ERROR_SUCCESS) return ShellImageMissing(path);
    std::error_code ec;
    const bool there = regularFile ? std::filesystem::is_regular_file(posix, ec) : std::filesystem::exists(posix, ec);
    return there ? S_OK : ShellImageMissing(path);
  }
};

// Tries the thumbnail first and falls back to the file's icon, as far as the flags allow each of
// them.
class ShellImageItemFactory : public IShellItemImageFactory {
 public:
  explicit ShellImageItemFactory(std::string posix) : m_posix(std::move(posix)) {}

  HRESULT GetImage(SIZE size, SIIGBF flags, HBITMAP* phbm) override {
    if (!phbm) return E_POINTER;
    *phbm = nullptr;
    const int side = static_cast<int>(std::max<LONG>(size.cx, size.cy));
    if (side <= 0) return E_INVALIDARG;
    HRESULT hr = E_FAIL;
    if (!(flags & SIIGBF_ICONONLY)) {
      hr = ShellImageThumbnail(m_posix, side, (flags & SIIGBF_INCACHEONLY) != 0, phbm);
      if (hr == S_OK) return S_OK;
    }
    // Hands back why the thumbnail failed, such as a timeout. If SIIGBF_ICONONLY is set as well,
    // nothing was tried and the initial E_FAIL is returned.
    if (flags & SIIGBF_THUMBNAILONLY) return hr;
    const plat::ShellImageBitmaps makers = ShellImageMakers();
    if (!makers.fileIcon) return E_NOTIMPL;
    const auto windows = plat::ToWindowsPath(m_posix);
    *phbm = windows ? makers.fileIcon(*windows, side) : nullptr;
    return *phbm ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }

 private:
  std::string m_posix;
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_POINTER;
  return (new ShellImageFolder)->QueryInterface(ppshf);
}

// The child handed back is the caller's own pidl and not a copy, so it is valid only as long as
// pidl is and must not be freed on its own.
HRESULT SHBindToParent(PCIDLIST_ABSOLUTE pidl, IShellFolder** ppv, PCUITEMID_CHILD* ppidlLast) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (ppidlLast) *ppidlLast = nullptr;
  std::u16string path;
  if (!pidl || !ShellImageItemPath(pidl, path)) return E_INVALIDARG;
  // An item list holds one item, the whole path: the parent folder reads it.
  if (ppidlLast) *ppidlLast = pidl;
  return (new ShellImageFolder)->QueryInterface(ppv);
}

HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, void*, IShellItemImageFactory** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!pszPath) return E_INVALIDARG;
  const std::u16string path(pszPath);
  std::string posix;
  if (plat::MapWindowsPath(path, nullptr, &posix) != ERROR_SUCCESS) return ShellImageMissing(path);
  std::error_code ec;
  if (!std::filesystem::exists(posix, ec)) return ShellImageMissing(path);
  return (new ShellImageItemFactory(posix))->QueryInterface(ppv);
}

namespace plat {

void SetShellImageBitmaps(const ShellImageBitmaps& makers) {
  std::lock_guard<std::mutex> guard(g_shellImageLock);
  g_shellImageBitmaps = makers;
}

// Scopes nest by linking to the one before. They must end on the thread that made them and in
// reverse order, because the destructor restores that thread's pointer.
ShellThumbnailerScope::ShellThumbnailerScope(ThumbnailerRunner runner, DWORD_PTR user, DWORD timeLimit)
    : m_state(new State) {
  m_state->runner = runner;
  m_state->user = user;
  m_state->timeLimit = timeLimit;
  m_state->outer = t_shellImageScope;
  t_shellImageScope = m_state;
}

ShellThumbnailerScope::~ShellThumbnailerScope() {
  t_shellImageScope = m_state->outer;
  delete m_state;
}

void SetThumbnailerTimeLimitForTesting(DWORD timeLimit) { g_shellImageTimeLimitOverride.store(timeLimit); }

}  // namespace plat
