#include "engine/core/RKURI.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace {

constexpr char16_t kURISchemeMark[] = u"://";
constexpr size_t kURISchemeMarkLength = 3;

// Whether the text begins with the prefix, ignoring case.
bool URIHasPrefixNoCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && _wcsicmp(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

bool URIEndsWithSlash(const std::u16string& text) { return !text.empty() && text.back() == u'/'; }

void URIAppendSlash(std::u16string& text) {
  if (!text.empty() && !URIEndsWithSlash(text)) text += u'/';
}

// The part before the last "/", or the whole text when it holds none.
std::u16string URICutAtLastSlash(const std::u16string& text) {
  const size_t slash = text.rfind(u'/');
  return slash == std::u16string::npos ? text : text.substr(0, slash);
}

// The last element: the text after its last "/", or all of it.
std::u16string URILastElement(const std::u16string& text) {
  const size_t slash = text.rfind(u'/');
  return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

// The location without the one trailing separator StripTrailer removes.
std::u16string_view URIWithoutTrailer(std::u16string_view text) {
  if (text.size() > 3 && (text.back() == u'/' || text.back() == u'\\')) text.remove_suffix(1);
  return text;
}

}  // namespace

CRKURI::CRKURI(const std::u16string& strURI, bool bFolder) { Set(strURI, bFolder); }

CRKURI::CRKURI(const CString& strURI, bool bFolder) { Set(strURI.str(), bFolder); }

CRKURI::CRKURI(LPCWSTR pszURI, bool bFolder) { Set(pszURI, bFolder); }

CRKURI::~CRKURI() = default;

void CRKURI::Set(const std::u16string& strURI, bool bFolder) {
  m_bFolder = bFolder;
  m_strURI = Normalize(strURI, bFolder);
  m_eType = TypeFromURI(m_strURI);
  if (m_bFolder && !strURI.empty()) m_strURI = PathFromURI(m_strURI, true);
}

void CRKURI::Set(const CString& strURI, bool bFolder) { Set(strURI.str(), bFolder); }

void CRKURI::Set(LPCWSTR pszURI, bool bFolder) { Set(pszURI ? std::u16string(pszURI) : std::u16string(), bFolder); }

void CRKURI::SetFileIn(const CRKURI& folder, std::u16string_view name) {
  std::u16string text;
  text.reserve(folder.m_strURI.size() + name.size());
  text.append(folder.m_strURI).append(name);
  // A location Set made has no backslash, and one that holds the scheme
  // mark gets no prefix: with a name without a backslash Set would keep the
  // text as it is, of the folder's type (the mark lies past every prefix it
  // tests).
  const bool normal = folder.m_strURI.find(kURISchemeMark) != std::u16string::npos &&
                      folder.m_strURI.find(u'\\') == std::u16string::npos &&
                      name.find(u'\\') == std::u16string_view::npos;
  if (!normal) {
    Set(text, false);
    return;
  }
  m_strURI = std::move(text);
  m_bFolder = false;
  m_eType = folder.m_eType;
}

void CRKURI::Swap(CRKURI& other) noexcept {
  m_strURI.swap(other.m_strURI);
  std::swap(m_bFolder, other.m_bFolder);
  std::swap(m_eType, other.m_eType);
}

void CRKURI::Clear() {
  m_strURI.clear();
  m_bFolder = false;
  m_eType = eTypeFile;
}

std::u16string CRKURI::NoProtocol() const { return StripProtocol(m_strURI); }

std::u16string CRKURI::WindowsPath() const { return MakeWindowsPath(NoProtocol()); }

std::u16string CRKURI::URIPath() const {
  std::u16string path;
  if (m_bFolder) {
    path = m_strURI;
  } else {
    // Only a "/" after the protocol's "://" ends a folder: neither a bare
    // name nor a host alone ("http://example.org") has a folder to name.
    const size_t mark = m_strURI.find(kURISchemeMark);
    const size_t first = mark == std::u16string::npos ? 0 : mark + kURISchemeMarkLength;
    const size_t slash = m_strURI.rfind(u'/');
    if (slash != std::u16string::npos && slash >= first) path = m_strURI.substr(0, slash);
  }
  URIAppendSlash(path);
  return path;
}

std::u16string CRKURI::Path() const {
  std::u16string path;
  if (m_eType == eTypeFile) {
    std::u16string rest = m_strURI;
    const size_t colon = rest.find(u':');
    // Three past the first ":" skips the "://" of the prefix.
    if (colon != std::u16string::npos)
      rest = colon + kURISchemeMarkLength <= rest.size() ? rest.substr(colon + kURISchemeMarkLength) : std::u16string();
    // Without any "/" there is no folder part: a bare name is not a folder.
    const size_t slash = rest.rfind(u'/');
    if (slash != std::u16string::npos) path = rest.substr(0, slash);
  } else if (m_eType == eTypeFTP || m_eType == eTypeHTTP) {
    const size_t mark = m_strURI.find(kURISchemeMark);
    const size_t hostEnd = m_strURI.find(u'/', mark + kURISchemeMarkLength);
    if (hostEnd != std::u16string::npos) path = URICutAtLastSlash(m_strURI.substr(hostEnd));
  }
  URIAppendSlash(path);
  return path;
}

std::u16string CRKURI::Server() const {
  if (m_eType == eTypeFile) {
    const std::u16string rest = NoProtocol();
    if (rest.find(u':') != std::u16string::npos) return rest.substr(0, 2);
    if (rest.compare(0, 2, u"//") == 0) {
      const size_t afterServer = rest.find(u'/', 2);
      if (afterServer != std::u16string::npos) {
        const size_t afterShare = rest.find(u'/', afterServer + 1);
        if (afterShare != std::u16string::npos) return rest.substr(0, afterShare);
      }
    }
    return {};
  }
  if (m_eType == eTypeFTP || m_eType == eTypeHTTP) {
    const size_t hostStart = m_strURI.find(kURISchemeMark) + kURISchemeMarkLength;
    const size_t hostEnd = m_strURI.find(u'/', hostStart);
    if (hostEnd != std::u16string::npos) return m_strURI.substr(hostStart, hostEnd - hostStart);
  }
  return {};
}

std::u16string CRKURI::LastName() const {
  if (!m_bFolder) return {};
  // Read in place: the name is the only string made (a folder tree's
  // groups ask it of every folder).
  std::u16string_view element = URIWithoutTrailer(m_strURI);
  if (const size_t slash = element.rfind(u'/'); slash != std::u16string_view::npos) element.remove_prefix(slash + 1);
  std::u16string name(element.data(), element.size());
  // A drive root ("C:") or the empty location is shown in folder form.
  if (name.empty() || name.back() == u':') name += u'\\';
  return name;
}

std::u16string CRKURI::FileName() const {
  if (m_bFolder) return {};
  return URILastElement(StripTrailer(m_strURI));
}

namespace {

// Where the last element of a location begins and where its extension's dot
// lies (npos without one). Only the last element is looked at: a dot in a
// folder name ("file://C:/2019.05/raw") is no extension.
struct URINameSplit {
  std::u16string element;
  size_t dot;
};

URINameSplit URISplitLastElement(const std::u16string& text) {
  // No file or folder name on Windows is longer than 255 code units.
  constexpr size_t kURIMaxElementLength = 255;
  const size_t slash = text.rfind(u'/');
  URINameSplit split;
  split.element = slash == std::u16string::npos ? text : text.substr(slash + 1, kURIMaxElementLength);
  split.dot = split.element.rfind(u'.');
  return split;
}

}  // namespace

std::u16string CRKURI::NamePart() const {
  const URINameSplit split = URISplitLastElement(m_strURI);
  return split.dot == std::u16string::npos ? split.element : split.element.substr(0, split.dot);
}

std::u16string CRKURI::ExtPart() const {
  const URINameSplit split = URISplitLastElement(m_strURI);
  return split.dot == std::u16string::npos ? std::u16string() : split.element.substr(split.dot);
}

bool CRKURI::IsLocal() const {
  if (m_eType != eTypeFile || m_strURI.empty()) return false;
  std::u16string path = WindowsPath();
  // A wildcard would let the search answer for other names; no real name holds one.
  if (path.find_first_of(u"*?") != std::u16string::npos) return false;
  // A folder is found by listing it: a drive root cannot be searched for by
  // name, and only an existing folder lists at all (an empty root lists no entry).
  if (m_bFolder) {
    if (path.back() != u'\\') path += u'\\';
    path += u'*';
  }
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return m_bFolder && ::GetLastError() == ERROR_FILE_NOT_FOUND;
  ::FindClose(find);
  return true;
}

bool CRKURI::operator==(const CRKURI& other) const {
  return m_bFolder == other.m_bFolder && CompareNames(m_strURI, other.m_strURI) == 0;
}

bool CRKURI::operator<(const CRKURI& other) const {
  if (m_bFolder != other.m_bFolder) return !m_bFolder;
  return CompareNames(m_strURI, other.m_strURI) < 0;
}

bool CRKURI::operator<(const std::u16string& strURI) const { return CompareNames(m_strURI, strURI) < 0; }

std::u16string CRKURI::MakeWindowsPath(const std::u16string& strURI) {
  std::u16string path = strURI;
  const size_t mark = path.find(kURISchemeMark);
  const auto from = path.begin() + (mark == std::u16string::npos ? 0 : mark + kURISchemeMarkLength);
  std::replace(from, path.end(), u'/', u'\\');
  return path;
}

std::u16string CRKURI::StripProtocol(const std::u16string& strURI) {
  const size_t mark = strURI.find(kURISchemeMark);
  return mark == std::u16string::npos ? strURI : strURI.substr(mark + kURISchemeMarkLength);
}

std::u16string CRKURI::StripTrailer(const std::u16string& strURI) {
  return std::u16string(URIWithoutTrailer(strURI));
}

int CRKURI::CompareNames(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()); }

std::u16string CRKURI::Normalize(const std::u16string& strURI, bool) {
  std::u16string text = strURI;
  std::replace(text.begin(), text.end(), u'\\', u'/');
  if (text.find(u'/') != std::u16string::npos && text.find(kURISchemeMark) == std::u16string::npos)
    text.insert(0, u"file://");
  return text;
}

std::u16string CRKURI::PathFromURI(const std::u16string& strURI, bool bFolder) {
  std::u16string path = Normalize(strURI, bFolder);
  if (!bFolder) {
    const size_t slash = path.rfind(u'/');
    path = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
  }
  URIAppendSlash(path);
  // The slash just added may be the text's first ("Photos/", "C:/"): it then
  // takes the prefix as any path does, so that the stored form stays one
  // that Set gives back unchanged.
  return Normalize(path, bFolder);
}

CRKURI::EType CRKURI::TypeFromURI(const std::u16string& strURI) {
  if (strURI.find(kURISchemeMark) == std::u16string::npos) return eTypeFile;
  if (URIHasPrefixNoCase(strURI, u"file://")) return eTypeFile;
  if (URIHasPrefixNoCase(strURI, u"ftp://")) return eTypeFTP;
  if (URIHasPrefixNoCase(strURI, u"http://")) return eTypeHTTP;
  return eTypeOther;
}
