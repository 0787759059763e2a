// The shell link object over our ".lnk" reader and writer.
#include "win32/ShellLink.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win32/Paths.h"
#include "shell/ShellLinkFormat.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "win32/WinString.h"

// Implements the shell link object and the small part of COM that creates it. ShellLinkObject
// keeps one parsed link in memory: Load fills it, the setters change it and mark it dirty, and
// Save writes it out. TargetPath derives the target from the parts of the link, and ChangePath
// puts a new one in. CoCreateInstance builds the link object itself and passes other classes to a
// registered maker, or else to the resolver. ILGetSize measures item lists for both the object and
// ILClone.
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110)

namespace {

// A shortcut is small; anything larger is not one.
constexpr LONGLONG kMaxLinkFile = 16 * 1024 * 1024;

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s, plat::StrLen(s)) : std::u16string(); }

// Cuts the text to fit and always terminates it: "abcdef" with a cch of 4 gives "abc". The cut is
// not reported; the result is still S_OK.
HRESULT CopyOutTruncated(const std::u16string& text, LPWSTR buffer, int cch) {
  if (!buffer || cch <= 0) return E_INVALIDARG;
  const size_t n = std::min(text.size(), static_cast<size_t>(cch) - 1);
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return S_OK;
}

// The backslash is left off, so "C:\a\b.lnk" gives "C:\a" and callers add their own before
// appending a name.
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Empty parts are dropped, so leading, doubled and trailing backslashes leave no trace:
// "\\srv\share\a" gives "srv", "share" and "a".
std::vector<std::u16string> Components(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  // The last part sets start to size + 1, which ends the loop; a start equal to size only means
  // the path ended in a backslash.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

// The target relative to a folder (".\a.txt", "..\b\a.txt"), or empty when
// they lie on different drives or shares.
std::u16string RelativeTo(const std::u16string& folder, const std::u16string& target) {
  const auto from = Components(folder);
  const auto to = Components(target);
  const size_t root = (target.size() >= 2 && target[0] == u'\\') ? 2 : 1;  // share: server and share
  // A target that is nothing but its root has no part left to name.
  if (from.size() < root || to.size() <= root) return std::u16string();
  // The target's last part is never compared, so there is always a name to append. From "C:\x\y"
  // to "C:\x\b\a.txt" two parts match, one "..\" leaves "y", and the result is "..\b\a.txt".
  size_t common = 0;
  while (common < from.size() && common < to.size() - 1 && SameNoCase(from[common], to[common])) ++common;
  if (common < root) return std::u16string();
  std::u16string out;
  // The target lies in the folder or below it: "C:\x" and "C:\x\a.txt" give ".\a.txt".
  if (common == from.size()) out = u".\\";
  for (size_t i = common; i < from.size(); ++i) out += u"..\\";
  for (size_t i = common; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += u'\\';
  }
  return out;
}

// The whole file, through the file calls (which go on after a read that a
// signal interrupted).
HRESULT ReadWholeFile(const std::u16string& path, std::vector<BYTE>& out) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(::GetLastError());
  // Closes the handle on every return below.
  const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(file, &::CloseHandle);
  LARGE_INTEGER size{};
  // Tested before the buffer is allocated; the limit also keeps the size within the DWORD that
  // ReadFile takes.
  if (!::GetFileSizeEx(file, &size) || size.QuadPart > kMaxLinkFile) return E_FAIL;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) return E_FAIL;
  // The file may have shrunk since its size was read, so only the bytes that arrived are kept.
  out.resize(got);
  return S_OK;
}

// Setters change only the copy in memory. The link file is written by Save alone, which Resolve
// calls too unless SLR_NOUPDATE is given.
class ShellLinkObject final : public IShellLinkW, public IPersistFile {
 public:
  // ---- IShellLinkW ----
  HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD fFlags) override {
    const std::u16string path = TargetPath((fFlags & SLGP_UNCPRIORITY) != 0);
    // The path buffer is required even when only the find data is wanted, because a failure
    // returns before pfd is filled.
    HRESULT hr = CopyOutTruncated(path, pszFile, cch);
    if (FAILED(hr)) return hr;
    if (pfd) {
      std::memset(pfd, 0, sizeof *pfd);
      pfd->dwFileAttributes = m_link.attributes;
      pfd->ftCreationTime = m_link.creationTime;
      pfd->ftLastAccessTime = m_link.accessTime;
      pfd->ftLastWriteTime = m_link.writeTime;
      pfd->nFileSizeLow = m_link.fileSize;
      const size_t slash = path.rfind(u'\\');
      CopyOutTruncated(slash == std::u16string::npos ? path : path.substr(slash + 1), pfd->cFileName, MAX_PATH);
    }
    // S_FALSE goes with an empty string and means that the link names no target.
    return path.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) override {
    if (!ppidl) return E_POINTER;
    *ppidl = nullptr;
    if (m_link.idList.empty()) return S_FALSE;
    // The caller gets a copy of its own from the task allocator, to be freed with CoTaskMemFree.
    auto* copy = static_cast<BYTE*>(::CoTaskMemAlloc(m_link.idList.size()));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, m_link.idList.data(), m_link.idList.size());
    *ppidl = reinterpret_cast<PIDLIST_ABSOLUTE>(copy);
    return S_OK;
  }
  HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) override {
    const UINT size = ::ILGetSize(pidl);
    // The link format stores the size of an item list in 16 bits.
    if (size > 0xFFFF) return E_INVALIDARG;
    const auto* p = reinterpret_cast<const BYTE*>(pidl);
    // A null pidl has size 0, so this empties the list; the link information then stays as it is.
    m_link.idList.assign(p, p + size);
    char16_t path[MAX_PATH];
    // A list that stands for no file system path leaves the link information alone. The
    // environment block is kept in either case.
    if (pidl && ::SHGetPathFromIDListW(pidl, path)) ChangePath(Text(path), false);
    m_dirty = true;
    return S_OK;
  }
  HRESULT GetDescription(LPWSTR pszName, int cch) override { return CopyOutTruncated(m_link.name, pszName, cch); }
  HRESULT SetDescription(LPCWSTR pszName) override { return SetText(m_link.name, pszName); }
  HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) override {
    return CopyOutTruncated(m_link.workingDir, pszDir, cch);
  }
  HRESULT SetWorkingDirectory(LPCWSTR pszDir) override { return SetText(m_link.workingDir, pszDir); }
  HRESULT GetArguments(LPWSTR pszArgs, int cch) override { return CopyOutTruncated(m_link.arguments, pszArgs, cch); }
  HRESULT SetArguments(LPCWSTR pszArgs) override { return SetText(m_link.arguments, pszArgs); }
  HRESULT GetHotkey(WORD* pwHotkey) override {
    if (!pwHotkey) return E_POINTER;
    *pwHotkey = m_link.hotKey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD wHotkey) override {
    m_link.hotKey = wHotkey;
    m_dirty = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* piShowCmd) override {
    if (!piShowCmd) return E_POINTER;
    *piShowCmd = m_link.showCommand;
    return S_OK;
  }
  HRESULT SetShowCmd(int iShowCmd) override {
    m_link.showCommand = iShowCmd;
    m_dirty = true;
    return S_OK;
  }
  HRESULT GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) override {
    if (!piIcon) return E_POINTER;
    *piIcon = m_link.iconIndex;
    return CopyOutTruncated(m_link.iconLocation, pszIconPath, cch);
  }
  HRESULT SetIconLocation(LPCWSTR pszIconPath, int iIcon) override {
    m_link.iconIndex = iIcon;
    return SetText(m_link.iconLocation, pszIconPath);
  }
  HRESULT SetRelativePath(LPCWSTR pszPathRel, DWORD) override {
    // Only remembered here. Save uses it in place of the link's own path as the starting point of
    // the relative path.
    m_relativeReference = plat::NormalizeWindowsPath(Text(pszPathRel));
    m_dirty = true;
    return S_OK;
  }
  HRESULT Resolve(HWND, DWORD fFlags) override {
    const std::u16string target = TargetPath(false);
    // A target that still exists is accepted at once; the relative path is tried only when it is
    // gone.
    if (!target.empty() && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return S_OK;
    if (m_link.relativePath.empty() || m_curFile.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Finds a target that moved together with its link: a link now at "D:\k\l.lnk" with ".\a.txt"
    // leads to "D:\k\a.txt".
    const std::u16string found = plat::NormalizeWindowsPath(FolderOf(m_curFile) + u"\\" + m_link.relativePath);
    if (found.empty() || ::GetFileAttributesW(found.c_str()) == INVALID_FILE_ATTRIBUTES)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    ChangePath(found, true);
    // A null name means m_curFile, which was tested above and is not empty here.
    if (!(fFlags & SLR_NOUPDATE)) return Save(nullptr, TRUE);
    return S_OK;
  }
  HRESULT SetPath(LPCWSTR pszFile) override {
    if (!pszFile) return E_INVALIDARG;
    std::u16string path = Text(pszFile);
    if (!path.empty()) {
      path = plat::NormalizeWindowsPath(path);
      if (path.empty()) return E_INVALIDARG;
    }
    // Setting the present target again keeps the item list and the recorded attributes, times and
    // size.
    if (path != TargetPath(false)) {
      m_link.idList.clear();  // it named the old target
      ChangePath(path, true);
    }
    m_dirty = true;
    return S_OK;
  }

  // ---- IPersistFile ----
  HRESULT GetClassID(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR pszFileName, DWORD) override {
    if (!pszFileName) return E_INVALIDARG;
    const std::u16string path = plat::NormalizeWindowsPath(Text(pszFileName));
    if (path.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    std::vector<BYTE> bytes;
    const HRESULT hr = ReadWholeFile(path, bytes);
    if (FAILED(hr)) return hr;
    // Parsed into a local first, so a file that is no link leaves the object's present link and
    // path untouched.
    plat::ShellLinkFile link;
    if (!plat::ParseShellLink(bytes.data(), bytes.size(), link)) return E_FAIL;
    m_link = std::move(link);
    m_curFile = path;
    m_relativeReference.clear();
    m_dirty = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    const std::u16string path = pszFileName ? plat::NormalizeWindowsPath(Text(pszFileName)) : m_curFile;
    if (path.empty()) return E_INVALIDARG;
    // The relative path is taken anew from where the link now lies.
    const std::u16string target = TargetPath(false);
    const std::u16string reference = m_relativeReference.empty() ? path : m_relativeReference;
    // The target was taken before this assignment because TargetPath may itself depend on the old
    // relative path. A target on another drive leaves the field empty, and a link without link
    // information keeps the relative path it has.
    if (!target.empty() && m_link.hasLinkInfo) m_link.relativePath = RelativeTo(FolderOf(reference), target);
    std::vector<BYTE> bytes;
    if (!plat::SerializeShellLink(m_link, bytes)) return E_INVALIDARG;
    // Written aside: a link that cannot be written whole leaves the old file as it was.
    const DWORD written = plat::WriteFileAside(path, [&bytes](HANDLE file) {
      DWORD done = 0;
      return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != FALSE;
    });
    if (written != ERROR_SUCCESS) return HRESULT_FROM_WIN32(written);
    // Without fRemember this only writes a copy: the current file and the dirty state stay as they
    // were.
    if (fRemember) {
      m_curFile = path;
      m_dirty = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
    if (!ppszFileName) return E_POINTER;
    // One more unit for the terminator. With no current file the caller still gets an allocated
    // empty string to free, together with S_FALSE.
    const size_t bytes = (m_curFile.size() + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(::CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, m_curFile.c_str(), bytes);
    *ppszFileName = copy;
    return m_curFile.empty() ? S_FALSE : S_OK;
  }

 private:
  HRESULT SetText(std::u16string& field, LPCWSTR text) {
    std::u16string value = Text(text);
    // The format counts a string's length in 16 bits. A text that is too long leaves the field
    // unchanged, while a null text empties it.
    if (value.size() > 0xFFFF) return E_INVALIDARG;
    field = std::move(value);
    m_dirty = true;
    return S_OK;
  }

  // The target: the link information, else the environment block's target,
  // else the relative path from the link's folder, else the item id list.
  std::u16string TargetPath(bool preferNetwork) const {
    std::u16string path = plat::LinkInfoPath(m_link, preferNetwork);
    if (!path.empty()) return path;
    // Returned as stored; variables in it are not expanded here.
    if (!m_link.environmentTarget.empty()) return m_link.environmentTarget;
    if (!m_link.relativePath.empty() && !m_curFile.empty())
      return plat::NormalizeWindowsPath(FolderOf(m_curFile) + u"\\" + m_link.relativePath);
    if (!m_link.idList.empty()) {
      char16_t buffer[MAX_PATH];
      if (::SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(m_link.idList.data()), buffer)) return Text(buffer);
    }
    return std::u16string();
  }

  // A new target: link information, and the target's attributes, times and size.
  void ChangePath(const std::u16string& path, bool dropEnvironment) {
    // A block left in place would still name the old target whenever the link information gives no
    // path.
    if (dropEnvironment) plat::RemoveEnvironmentBlock(m_link);
    plat::SetLinkInfoPath(m_link, path);
    // It led to the old target; Save works out a new one.
    m_link.relativePath.clear();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path.empty() && ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      m_link.attributes = data.dwFileAttributes;
      m_link.creationTime = data.ftCreationTime;
      m_link.accessTime = data.ftLastAccessTime;
      m_link.writeTime = data.ftLastWriteTime;
      m_link.fileSize = data.nFileSizeLow;
    } else {
      // A target that cannot be looked up is still accepted, but it must not keep the old target's
      // data.
      m_link.attributes = 0;
      m_link.creationTime = m_link.accessTime = m_link.writeTime = FILETIME{};
      m_link.fileSize = 0;
    }
  }

  plat::ShellLinkFile m_link;
  // The file last loaded, or last saved with fRemember; empty before that. Relative paths are
  // resolved from its folder.
  std::u16string m_curFile;
  // Set by SetRelativePath and cleared by Load; while it is empty, Save starts from the path it
  // writes to.
  std::u16string m_relativeReference;
  bool m_dirty = false;
};

}  // namespace

// Keeps no count, so nothing here depends on pairing it with CoUninitialize.
HRESULT CoInitialize(LPVOID) { return S_OK; }

void CoUninitialize() {}

namespace {

struct ShellLinkComClasses {
  std::mutex lock;
  std::vector<std::pair<CLSID, plat::ComClassMaker>> makers;
};

// Made on first use, so a class can be registered from a static initializer of another source
// file, whatever the order in which those run.
ShellLinkComClasses& TheShellLinkComClasses() {
  static ShellLinkComClasses classes;
  return classes;
}

// Returns the maker instead of calling it, so the lock is free again when the maker runs and may
// itself create or register classes.
plat::ComClassMaker ShellLinkRegisteredMaker(REFCLSID clsid) {
  ShellLinkComClasses& classes = TheShellLinkComClasses();
  std::lock_guard<std::mutex> guard(classes.lock);
  for (const auto& entry : classes.makers)
    if (entry.first == clsid) return entry.second;
  return nullptr;
}

}  // namespace

// A class has one maker at most: registering it again replaces the earlier one.
void plat::RegisterComClass(REFCLSID clsid, ComClassMaker maker) {
  ShellLinkComClasses& classes = TheShellLinkComClasses();
  std::lock_guard<std::mutex> guard(classes.lock);
  for (auto& entry : classes.makers)
    if (entry.first == clsid) {
      entry.second = maker;
      return;
    }
  classes.makers.emplace_back(clsid, maker);
}

namespace {
// Null until a resolver is set; then classes without a maker give REGDB_E_CLASSNOTREG.
std::atomic<plat::ComClassResolver> g_shellLinkClassResolver{nullptr};
}  // namespace

void plat::SetComClassResolver(ComClassResolver resolver) { g_shellLinkClassResolver = resolver; }

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Aggregation is refused for the classes known here. For others the outer object is passed on,
  // and the resolver decides.
  if (pUnkOuter && (rclsid == CLSID_ShellLink || ShellLinkRegisteredMaker(rclsid))) return CLASS_E_NOAGGREGATION;
  if (!(rclsid == CLSID_ShellLink)) {
    if (const plat::ComClassMaker maker = ShellLinkRegisteredMaker(rclsid)) return maker(riid, ppv);
    // Read once, so the test and the call see the same resolver even if another thread replaces it
    // in between.
    const plat::ComClassResolver resolver = g_shellLinkClassResolver;
    return resolver ? resolver(rclsid, pUnkOuter, dwClsContext, riid, ppv) : REGDB_E_CLASSNOTREG;
  }
  auto* object = new ShellLinkObject;
  // Keeps the object alive while the interface is picked. The Release at the end pairs with it,
  // and the caller keeps the reference taken in the matching branch.
  object->AddRef();
  HRESULT hr = S_OK;
  if (riid == IID_IShellLinkW) {
    IShellLinkW* p = object;
    p->AddRef();
    *ppv = p;
  } else if (riid == IID_IPersistFile) {
    IPersistFile* p = object;
    p->AddRef();
    *ppv = p;
  } else if (riid == IID_IUnknown) {
    // Both interfaces bring their own IUnknown, so the cast has to name the one that is meant.
    IUnknown* p = static_cast<IShellLinkW*>(object);
    p->AddRef();
    *ppv = p;
  } else {
    hr = E_NOINTERFACE;
  }
  static_cast<IShellLinkW*>(object)->Release();
  return hr;
}

// Adds up the items, each starting with a 16-bit size that counts itself, up to the zero size that
// ends the list. Items of 20 and 30 bytes give 52 with the terminator, an empty list gives 2 and
// null gives 0. The list must be terminated, since nothing else stops the walk.
UINT ILGetSize(PCIDLIST_ABSOLUTE pidl) {
  if (!pidl) return 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
  UINT size = 0;
  for (;;) {
    USHORT cb;
    // Copied bytewise because an item of odd length leaves the next size field unaligned.
    std::memcpy(&cb, p + size, 2);
    if (cb == 0) return size + 2;
    size += cb;
  }
}

PIDLIST_ABSOLUTE ILClone(PCIDLIST_ABSOLUTE pidl) {
  const UINT size = ILGetSize(pidl);
  // Only a null pidl has size 0, so a null result means either that or a failed allocation.
  if (size == 0) return nullptr;
  void* copy = ::CoTaskMemAlloc(size);
  if (copy) std::memcpy(copy, pidl, size);
  return static_cast<PIDLIST_ABSOLUTE>(copy);
}
