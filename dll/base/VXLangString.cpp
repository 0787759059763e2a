#include "base/VXLangString.h"

#include <utility>

#include "base/RKFile.h"

namespace {
constexpr WORD kLangStringVersion = 1;

bool IsEnglish(const CString& code) { return code == u"en-us" || code.Left(2) == u"en"; }
}  // namespace

VXLangString::VXLangString(const CString& langID, LPCTSTR value) : m_langID(langID), m_value(value) {
  m_langID.MakeLower();
}

VXLangString::VXLangString(const CString& langID, CString&& value) : m_langID(langID), m_value(std::move(value)) {
  m_langID.MakeLower();
}

VXLangString::~VXLangString() = default;

void VXLangString::Clear() {
  m_langID.Empty();
  m_value.Empty();
}

bool VXLangString::operator==(const VXLangString& other) const {
  return m_langID.CompareNoCase(other.m_langID) == 0 && m_value == other.m_value;
}

bool VXLangString::Equal(const VXLangString& other) const {
  return m_langID.CompareNoCase(other.m_langID) == 0 && m_value.CompareNoCase(other.m_value) == 0;
}

bool VXLangString::operator<(const VXLangString& other) const {
  const int byCode = m_langID.CompareNoCase(other.m_langID);
  if (byCode != 0) return byCode < 0;
  return m_value.Collate(other.m_value) < 0;
}

LPCTSTR VXLangString::FindByLang(const std::vector<VXLangString>& list, const CString& langID, bool fallBack,
                                 LPCTSTR defaultText) {
  for (const VXLangString& s : list)
    if (s.m_langID == langID) return s.m_value.GetString();
  if (!fallBack) return defaultText;
  for (const VXLangString& s : list)
    if (IsEnglish(s.m_langID)) return s.m_value.GetString();
  for (const VXLangString& s : list)
    if (s.m_langID.IsEmpty()) return s.m_value.GetString();
  return defaultText;
}

bool VXLangString::FindByLang(const std::vector<VXLangString>& list, std::vector<CString>& values,
                              const CString& langID, bool fallBackEnglish, bool fallBackNeutral) {
  values.clear();
  for (const VXLangString& s : list)
    if (s.m_langID == langID) values.push_back(s.m_value);
  if (values.empty() && fallBackEnglish)
    for (const VXLangString& s : list)
      if (s.m_langID == u"en-us" || s.m_langID == u"en") values.push_back(s.m_value);
  if (values.empty() && fallBackNeutral)
    for (const VXLangString& s : list)
      if (s.m_langID.IsEmpty()) values.push_back(s.m_value);
  return !values.empty();
}

CRKFile& operator<<(CRKFile& file, const VXLangString& value) {
  file << static_cast<unsigned short>(kLangStringVersion);
  file << value.LangID();
  file << value.Value();
  return file;
}

CRKFile& operator>>(CRKFile& file, VXLangString& value) {
  unsigned short version = 0;
  file >> version;  // one version so far
  CString code, text;
  file >> code;
  file >> text;
  value.LangID() = code;
  value.Value() = text;
  return file;
}

CRKFile& operator<<(CRKFile& file, const std::vector<VXLangString>& list) {
  file << static_cast<int>(list.size());
  for (const VXLangString& s : list) file << s;
  return file;
}

CRKFile& operator>>(CRKFile& file, std::vector<VXLangString>& list) {
  list.clear();
  int count = 0;
  file >> count;
  if (count <= 0) return file;
  // Each entry takes at least its version word and two empty 8-bit strings,
  // so a count that the data cannot hold is refused before anything is reserved.
  file.RequireBytes(static_cast<ULONGLONG>(count) * 10);
  list.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    VXLangString s;
    file >> s;
    list.push_back(std::move(s));
  }
  return file;
}
