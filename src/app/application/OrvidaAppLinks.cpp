// COrvidaApp's links: opening a web, mail or file address with the desktop
// (OpenURL) and the commands that open the program's web site. The rest of
// the application's commands are in OrvidaAppCommands.cpp.
//
// An address may come from a file's metadata or a caption: only what shows
// a page, a mail or a document is opened. Programs, scripts, desktop
// entries and addresses of other schemes ("javascript:", "smb:") are
// refused; nothing goes through a shell or a command line, the address is
// always one argument of the program started.
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

// The host of the program's web site: ours to change in the settings.
constexpr const char16_t* kLinksSiteHostKey = u"app.website.host";
constexpr const char16_t* kLinksDefaultSiteHost = u"www.orvida.example";

bool LinksIsSchemeChar(char16_t c, bool first) {
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return first ? letter : letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The address's scheme in lower case; empty for none (a path, also one
// with a drive letter, which a one-letter "scheme" is).
CString LinksSchemeOf(const CString& address) {
  const int colon = address.Find(u':');
  if (colon < 2) return CString();
  for (int i = 0; i < colon; ++i)
    if (!LinksIsSchemeChar(address[i], i == 0)) return CString();
  CString scheme = address.Left(colon);
  scheme.MakeLower();
  return scheme;
}

int LinksHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The Windows path of a file address ("file:///home/a%20b.pdf",
// "file://localhost/C:/x.pdf"); empty when it names no local file.
CString LinksPathOfFileAddress(const CString& address) {
  std::u16string rest(address.Mid(5).GetString());
  if (rest.rfind(u"//", 0) != 0) return CString();
  rest.erase(0, 2);
  if (rest.rfind(u"localhost/", 0) == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != u'/') return CString();
  std::string bytes;
  const std::string utf8 = plat::ToUtf8(rest);
  for (size_t i = 0; i < utf8.size(); ++i) {
    int high = -1, low = -1;
    if (utf8[i] == '%' && i + 2 < utf8.size() && (high = LinksHexDigit(utf8[i + 1])) >= 0 &&
        (low = LinksHexDigit(utf8[i + 2])) >= 0) {
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += utf8[i];
    }
  }
  // "/C:/x" is a drive's path, anything else a POSIX one.
  if (bytes.size() >= 3 && bytes[2] == ':' && LinksIsSchemeChar(static_cast<char16_t>(bytes[1]), true)) {
    std::u16string windows = plat::FromUtf8(bytes.substr(1));
    for (char16_t& c : windows)
      if (c == u'/') c = u'\\';
    return CString(windows.c_str());
  }
  const auto windows = plat::ToWindowsPath(bytes);
  return windows ? CString(windows->c_str()) : CString();
}

bool LinksShellOpened(const CString& file) {
  return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, u"open", file.GetString(), nullptr, nullptr, SW_SHOWNORMAL)) >
         32;
}

}  // namespace

bool COrvidaApp::OpenURL(const CString& strAddress) {
  CWaitCursor wait;
  try {
    CString address = strAddress;
    if (address.Find(u':') < 0 && address.Find(u'@') >= 0) address = u"mailto:" + address;
    const CString scheme = LinksSchemeOf(address);
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") return OpenWebOrMailAddress(address);
    if (scheme == u"file") return OpenDocument(LinksPathOfFileAddress(address), address);
    if (scheme.IsEmpty() && !address.IsEmpty()) return OpenDocument(address, address);
    m_log->AddFormat(u"OpenURL: addresses of this kind are not opened: '%s'", 0, __LINE__, RK_SOURCE_FILE, address);
  } catch (...) {
    m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// The desktop's handler of the scheme, else its handler of web pages,
// which also knows mail addresses.
bool COrvidaApp::OpenWebOrMailAddress(const CString& address) {
  if (LinksShellOpened(address) || plat::OpenAddressWithHandlerOf("text/html", address.GetString())) return true;
  m_log->AddFormat(u"OpenURL: no program of the desktop opened '%s'", 0, __LINE__, RK_SOURCE_FILE, address);
  return false;
}

bool COrvidaApp::OpenDocument(const CString& path, const CString& address) {
  if (path.IsEmpty() || !VXFileSystem::FileExistsStatic(path)) {
    m_log->AddFormat(u"OpenURL: no such file: '%s'", 0, __LINE__, RK_SOURCE_FILE, address);
    return false;
  }
  if (plat::FileMayRunCode(path.GetString())) {
    m_log->AddFormat(u"OpenURL: a program, script or desktop entry is not opened: '%s'", 0, __LINE__, RK_SOURCE_FILE,
                     address);
    return false;
  }
  if (LinksShellOpened(path)) return true;
  m_log->AddFormat(u"OpenURL: no program of the desktop opened '%s'", 0, __LINE__, RK_SOURCE_FILE, address);
  return false;
}

// A host of letters, digits, dots, hyphens and a port; anything else in
// the setting gives the default host rather than another address.
CString COrvidaApp::GetWebSiteAddress(const CString& strPath) {
  CString host = VXSettingsStore::Instance()->GetStringUM(kLinksSiteHostKey, kLinksDefaultSiteHost);
  bool plain = !host.IsEmpty();
  for (int i = 0; i < host.GetLength(); ++i)
    plain = plain && (LinksIsSchemeChar(host[i], false) || host[i] == u':') && host[i] != u'+';
  if (!plain) host = kLinksDefaultSiteHost;
  return u"https://" + host + strPath;
}

void COrvidaApp::OnWebHome() { OpenURL(GetWebSiteAddress(u"/")); }

void COrvidaApp::OnWebCommunity() { OpenURL(GetWebSiteAddress(u"/community")); }

void COrvidaApp::OnWebDownload() { OpenURL(GetWebSiteAddress(u"/download/")); }
