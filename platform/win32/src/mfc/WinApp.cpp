// CWinApp and its profile: an INI file held in a GLib key file, read afresh
// when the file changed on disk and written aside on every change.
#include "win32/WinApp.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "posix/Fd.h"
#include "shell/XdgBase.h"
#include "text/TextCompare.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

std::atomic<CWinApp*> g_winAppCurrent{nullptr};

struct WinAppKeyFileFree {
  void operator()(GKeyFile* keys) const { g_key_file_unref(keys); }
};
using WinAppKeyFile = std::unique_ptr<GKeyFile, WinAppKeyFileFree>;

struct WinAppGFree {
  void operator()(void* p) const { g_free(p); }
};
struct WinAppStrvFree {
  void operator()(gchar** v) const { g_strfreev(v); }
};

WinAppKeyFile NewWinAppKeyFile() { return WinAppKeyFile(g_key_file_new()); }

// What the profile file was when it was last read: a change of any of these
// means another writer replaced it (every write renames a new file in).
struct WinAppFileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;

  static WinAppFileStamp Of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  bool operator==(const WinAppFileStamp&) const = default;
};

std::u16string WinAppText(LPCTSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The names a key file can hold and give back unchanged: GLib refuses
// brackets and control characters in section names, and "=", brackets and
// spaces at either end in entry names (brackets there mark translations).
bool IsWinAppSectionName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'[' || c == u']') return false;
  return true;
}

bool IsWinAppEntryName(std::u16string_view name) {
  if (name.empty() || name.front() == u' ' || name.back() == u' ') return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'[' || c == u']' || c == u'=') return false;
  return true;
}

// The spelling under which a name is stored, found without regard to case
// as Windows INI files are read; none when absent.
std::optional<std::string> FindWinAppName(gchar** names, std::u16string_view wanted) {
  if (!names) return std::nullopt;
  for (gchar** n = names; *n; ++n)
    if (plat::detail::CompareFolded(plat::FromUtf8(*n), wanted) == 0) return std::string(*n);
  return std::nullopt;
}

// "[blanks][sign]digits", stopping at the first other character, with the
// 32-bit wrap of Windows' profile reader; nullopt for a blank text.
std::optional<UINT> ParseWinAppInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i == text.size()) return std::nullopt;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10u + uint32_t(text[i] - u'0');
  return negative ? 0u - value : value;
}

}  // namespace

struct CWinApp::Profile {
  enum class State { kStale, kLoaded, kUnreadable };

  std::mutex lock;
  std::u16string windowsPath;  // empty when the location has no Windows path
  std::string posixPath;
  WinAppKeyFile keys = NewWinAppKeyFile();
  State state = State::kStale;
  DWORD unreadableError = ERROR_SUCCESS;
  WinAppFileStamp stamp;

  void SetPath(std::u16string windows) {
    windowsPath = std::move(windows);
    posixPath = plat::ToPosixPath(windowsPath).value_or(std::string());
    state = State::kStale;
  }

  // Reads the file again when it is not the one read last. Lock held.
  void Refresh() {
    struct stat st;
    const bool present = !posixPath.empty() && ::stat(posixPath.c_str(), &st) == 0;
    if (state == State::kLoaded && (present ? WinAppFileStamp::Of(st) : WinAppFileStamp{}) == stamp) return;
    keys = NewWinAppKeyFile();
    stamp = {};
    state = State::kUnreadable;
    if (posixPath.empty()) {
      unreadableError = ERROR_PATH_NOT_FOUND;
      return;
    }
    posix::UniqueFd fd(plat::OpenPosixFile(windowsPath, O_RDONLY));
    if (!fd) {
      const DWORD e = ::GetLastError();
      // No profile yet: every entry has its default.
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) state = State::kLoaded;
      unreadableError = e;
      return;
    }
    std::string data;
    struct stat opened;
    if (::fstat(fd.Get(), &opened) != 0 || !posix::ReadToEnd(fd.Get(), data)) {
      unreadableError = plat::Win32ErrorFromErrno(errno);
      return;
    }
    GError* error = nullptr;
    if (!g_key_file_load_from_data(keys.get(), data.data(), data.size(),
                                   GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &error)) {
      g_clear_error(&error);
      keys = NewWinAppKeyFile();
      unreadableError = ERROR_INVALID_DATA;
      return;
    }
    stamp = WinAppFileStamp::Of(opened);
    state = State::kLoaded;
  }

  std::optional<std::string> Section(std::u16string_view section) {
    std::unique_ptr<gchar*, WinAppStrvFree> groups(g_key_file_get_groups(keys.get(), nullptr));
    return FindWinAppName(groups.get(), section);
  }

  std::optional<std::string> Entry(const std::string& group, std::u16string_view entry) {
    std::unique_ptr<gchar*, WinAppStrvFree> names(g_key_file_get_keys(keys.get(), group.c_str(), nullptr, nullptr));
    return FindWinAppName(names.get(), entry);
  }

  // The entry's text; none when it is missing or cannot be read. Lock held.
  std::optional<std::u16string> Read(LPCTSTR section, LPCTSTR entry) {
    if (!section || !entry) return std::nullopt;
    Refresh();
    if (state != State::kLoaded) return std::nullopt;
    const std::optional<std::string> group = Section(section);
    if (!group) return std::nullopt;
    const std::optional<std::string> key = Entry(*group, entry);
    if (!key) return std::nullopt;
    std::unique_ptr<gchar, WinAppGFree> value(g_key_file_get_string(keys.get(), group->c_str(), key->c_str(), nullptr));
    // A value written by hand with lone backslashes ("C:\home\ann") is no
    // valid escaped text; it is taken as it stands rather than lost.
    if (!value) value.reset(g_key_file_get_value(keys.get(), group->c_str(), key->c_str(), nullptr));
    if (!value) return std::nullopt;
    return plat::FromUtf8(value.get());
  }

  // Sets (value), removes the entry (no value) or the section (no entry),
  // then writes the file. Lock held.
  BOOL Write(LPCTSTR section, LPCTSTR entry, const std::optional<std::u16string>& value) {
    const std::u16string sectionName = WinAppText(section);
    if (!IsWinAppSectionName(sectionName) || (entry && !IsWinAppEntryName(entry))) {
      ::SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Refresh();
    if (state != State::kLoaded) {
      // An unreadable file is left as it is rather than replaced.
      ::SetLastError(unreadableError);
      return FALSE;
    }
    const std::optional<std::string> group = Section(sectionName);
    if (!entry) {
      if (group) g_key_file_remove_group(keys.get(), group->c_str(), nullptr);
    } else if (!value) {
      if (group)
        if (const std::optional<std::string> key = Entry(*group, entry))
          g_key_file_remove_key(keys.get(), group->c_str(), key->c_str(), nullptr);
    } else {
      const std::string g = group.value_or(plat::ToUtf8(sectionName));
      const std::string k = Entry(g, entry).value_or(plat::ToUtf8(entry));
      g_key_file_set_string(keys.get(), g.c_str(), k.c_str(), plat::ToUtf8(*value).c_str());
    }
    // Whatever happens next, the next access reads what the file holds.
    state = State::kStale;
    gsize length = 0;
    std::unique_ptr<gchar, WinAppGFree> data(g_key_file_to_data(keys.get(), &length, nullptr));
    if (!data) {
      ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    // The folder is the user's own, as XDG asks for configuration folders.
    const std::string folder = posixPath.substr(0, posixPath.rfind('/'));
    if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      ::SetLastError(plat::Win32ErrorFromErrno(errno));
      return FALSE;
    }
    const DWORD written = plat::WriteFileAside(windowsPath, data.get(), length);
    if (written != ERROR_SUCCESS) {
      ::SetLastError(written);
      return FALSE;
    }
    return TRUE;
  }
};

CWinApp::CWinApp() : m_profile(std::make_unique<Profile>()) {
  const std::string ini = plat::detail::XdgBase("XDG_CONFIG_HOME", ".config") + "/orvida/orvida5.ini";
  m_profile->SetPath(plat::ToWindowsPath(ini).value_or(std::u16string()));
  CWinApp* none = nullptr;
  g_winAppCurrent.compare_exchange_strong(none, this);
  AttachToCurrentThread();
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_winAppCurrent.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

// ---- help: there is no help viewer; a program with help overrides these.
void CWinApp::WinHelp(DWORD_PTR, UINT) {}
void CWinApp::WinHelpInternal(DWORD_PTR dwData, UINT nCmd) {
  if (m_eHelpType == afxHTMLHelp)
    HtmlHelp(dwData, nCmd);
  else
    WinHelp(dwData, nCmd);
}
// ----

BOOL AfxOleInit() { return TRUE; }
void AfxEnableControlContainer() {}

// ---- the registry key, the profile's name and the help file
namespace {

// The profile file of a name: its letters and digits (and ".-_") lower-cased,
// backslashes and every other character left out; empty when nothing is left.
std::string WinAppProfileFileName(std::u16string_view name) {
  std::string file;
  bool letterOrDigit = false;
  for (char16_t c : name) {
    const bool upper = c >= u'A' && c <= u'Z';
    const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    letterOrDigit = letterOrDigit || upper || kept;
    if (upper)
      file += char(c - u'A' + 'a');
    else if (kept || c == u'.' || c == u'-' || c == u'_')
      file += char(c);
  }
  return letterOrDigit ? file + ".ini" : std::string();
}

}  // namespace

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  m_registryKey = lpszRegistryKey ? lpszRegistryKey : u"";
  m_pszRegistryKey = m_registryKey;
  SetProfileName(m_pszAppName ? m_pszAppName : u"");
}

void CWinApp::SetProfileName(LPCTSTR lpszProfileName) {
  m_profileName = lpszProfileName ? lpszProfileName : u"";
  m_pszProfileName = m_profileName;
  const std::string file = WinAppProfileFileName(WinAppText(lpszProfileName));
  if (file.empty()) return;
  const std::string ini = plat::detail::XdgBase("XDG_CONFIG_HOME", ".config") + "/orvida/" + file;
  std::lock_guard<std::mutex> guard(m_profile->lock);
  m_profile->SetPath(plat::ToWindowsPath(ini).value_or(std::u16string()));
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  m_pRecentFileList.reset();
  if (nMaxMRU == 0) return;
  m_pRecentFileList = std::make_unique<CRecentFileList>(0, u"Recent File List", u"File%d", int(nMaxMRU));
  m_pRecentFileList->ReadList();
}

int CWinApp::ExitInstance() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
  return CWinThread::ExitInstance();
}

void CWinApp::EnableHtmlHelp() { m_eHelpType = afxHTMLHelp; }
void CWinApp::HtmlHelp(DWORD_PTR, UINT) {}

void CWinApp::SetHelpFilePath(LPCTSTR lpszPath) {
  m_helpFilePath = lpszPath ? lpszPath : u"";
  m_pszHelpFilePath = m_helpFilePath;
}
// ----

void CWinApp::SetProfilePathForTesting(LPCTSTR lpszPath) {
  std::lock_guard<std::mutex> guard(m_profile->lock);
  m_profile->SetPath(plat::NormalizeWindowsPath(WinAppText(lpszPath)));
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  std::lock_guard<std::mutex> guard(m_profile->lock);
  std::optional<std::u16string> value = m_profile->Read(lpszSection, lpszEntry);
  return value ? CString(std::move(*value)) : CString(lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  std::lock_guard<std::mutex> guard(m_profile->lock);
  return m_profile->Write(lpszSection, lpszEntry,
                          lpszValue ? std::optional<std::u16string>(lpszValue) : std::nullopt);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  std::lock_guard<std::mutex> guard(m_profile->lock);
  const std::optional<std::u16string> value = m_profile->Read(lpszSection, lpszEntry);
  const std::optional<UINT> number = value ? ParseWinAppInt(*value) : std::nullopt;
  return number ? *number : UINT(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (!lpszEntry) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string digits = std::to_string(nValue);
  std::lock_guard<std::mutex> guard(m_profile->lock);
  return m_profile->Write(lpszSection, lpszEntry, std::u16string(digits.begin(), digits.end()));
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  if (!ppData || !pBytes) return FALSE;
  *ppData = nullptr;
  *pBytes = 0;
  std::optional<std::u16string> text;
  {
    std::lock_guard<std::mutex> guard(m_profile->lock);
    text = m_profile->Read(lpszSection, lpszEntry);
  }
  if (!text || text->empty() || text->size() % 2 != 0) return FALSE;
  for (char16_t c : *text)
    if (c < u'A' || c > u'P') return FALSE;
  const size_t count = text->size() / 2;
  auto bytes = std::make_unique<BYTE[]>(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = BYTE(((*text)[2 * i] - u'A') | (((*text)[2 * i + 1] - u'A') << 4));
  *ppData = bytes.release();
  *pBytes = UINT(count);
  return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  if (!lpszEntry || (!pData && nBytes != 0)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string text;
  text.reserve(size_t(nBytes) * 2);
  for (UINT i = 0; i < nBytes; ++i) {
    text += char16_t(u'A' + (pData[i] & 0x0F));
    text += char16_t(u'A' + (pData[i] >> 4));
  }
  std::lock_guard<std::mutex> guard(m_profile->lock);
  return m_profile->Write(lpszSection, lpszEntry, text);
}

CWinApp* AfxGetApp() { return g_winAppCurrent.load(); }
