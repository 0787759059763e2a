#pragma once
// How Load turns the text of an element into the value in use (a number
// clamped into its range, a name completed or made whole), shared by the
// reader and the writer (RKWSConfigFile.cpp, RKWSConfigSave.cpp). Save writes
// a value that is still what Load made of the file's text back as that text:
// a load and a save leave alone what nobody changed, and the next load puts
// the same value in use.
#include <algorithm>
#include <optional>

#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"
#include "xml/XmlDom.h"

namespace rkwsconfig {

// Loads the file into the document as Load reads it (white space kept, no
// external references); true when it loaded without a parse error, which
// is left in `error` either way.
inline bool LoadDocument(IXMLDOMDocument* document, const CString& path, IXMLDOMParseErrorPtr& error) {
  document->Putasync(false);
  document->PutvalidateOnParse(true);
  document->PutresolveExternals(false);
  document->PutpreserveWhiteSpace(true);
  const bool loaded = document->load(_variant_t(path.GetString()));
  error = document->GetparseError();
  return loaded && !(error && error->GeterrorCode() != 0);
}

struct NumberRange {
  __int64 low;
  __int64 high;
};

inline constexpr NumberRange kRequestTimeoutRange{60, 3600};
inline constexpr NumberRange kSessionTimeoutRange{0, 90000};
inline constexpr NumberRange kPurgeIntervalRange{0, 999999};
inline constexpr NumberRange kCacheCountRange{0, 0x7FFFFFFF};

// The number clamped into its range; none for an empty text or one that is no number.
inline std::optional<LONG> ClampedNumber(const CString& text, NumberRange range) {
  __int64 value = 0;
  if (text.IsEmpty() || !VXXML::ParseInt(text, value)) return std::nullopt;
  return static_cast<LONG>(std::clamp(value, range.low, range.high));
}

// The program's folder: the library is built and installed beside it.
inline CString LibraryFolder() {
  return VXFileSystem::GetPathFromFileName(VXFileSystem::GetModuleFileNameW(nullptr));
}

// A relative cache folder lies in the program's folder.
inline CString CacheFolderInUse(const CString& text) { return VXFileSystem::FullPath(text, LibraryFolder()); }

// "%TEMP%" stands for the temporary-files folder.
inline CString AccessLogInUse(const CString& read) {
  CString text = read;
  if (!text.IsEmpty()) text.Replace(u"%TEMP%", VXFileSystem::GetTempPathW());
  return text;
}

// The extensions without blanks.
inline CString IgnoredExtsInUse(const CString& read) {
  CString text = read;
  text.Trim();
  text.Remove(u' ');
  text.Remove(u'\t');
  return text;
}

// Requests run as someone while authentication is off.
inline CString DefaultUserInUse(const CString& text) {
  return text.IsEmpty() ? CString(COrvidaWebServices::DefaultUserName()) : text;
}

}  // namespace rkwsconfig
