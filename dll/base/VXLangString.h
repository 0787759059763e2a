#pragma once
// A text tagged with the language it is written in ("en-us", "de"; empty for
// a language-neutral text). Lists of them carry multilingual names and
// values; FindByLang picks the text for a language with English and neutral
// fall-backs.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"

class CRKFile;

class RKLIB_API VXLangString {
 public:
  VXLangString() = default;
  // The code is kept in lower case; the value as it is.
  VXLangString(const CString& langID, LPCTSTR value);
  // The value taken over, for texts just read (a file's stored values).
  VXLangString(const CString& langID, CString&& value);
  VXLangString(const VXLangString&) = default;
  VXLangString(VXLangString&&) noexcept = default;
  VXLangString& operator=(const VXLangString&) = default;
  VXLangString& operator=(VXLangString&&) noexcept = default;
  virtual ~VXLangString();

  CString& LangID() { return m_langID; }
  const CString& LangID() const { return m_langID; }
  CString& Value() { return m_value; }
  const CString& Value() const { return m_value; }
  void Clear();

  // Codes equal ignoring case, values equal exactly.
  bool operator==(const VXLangString& other) const;
  // Codes and values both equal ignoring case.
  bool Equal(const VXLangString& other) const;
  // By code ignoring case, then by value in the locale's collation.
  bool operator<(const VXLangString& other) const;

  // The value for the language (codes compared exactly, so pass a lower-case
  // code). With fallBack: else the first English entry ("en", "en-gb",
  // "en-us", ...), else the first neutral one. Else the default text. The
  // pointer refers into the list and stays valid while the list is unchanged.
  static LPCTSTR FindByLang(const std::vector<VXLangString>& list, const CString& langID, bool fallBack,
                            LPCTSTR defaultText);
  // Every value for the language, else (fallBackEnglish) those of "en-us" and
  // "en", else (fallBackNeutral) the neutral ones. True when any was found.
  static bool FindByLang(const std::vector<VXLangString>& list, std::vector<CString>& values, const CString& langID,
                         bool fallBackEnglish, bool fallBackNeutral);

 private:
  CString m_langID;
  CString m_value;
};

// Version word 1, the code and the value as wide strings. The reader takes
// the code as stored and also reads the older 8-bit string form.
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXLangString& value);
RKLIB_API CRKFile& operator>>(CRKFile& file, VXLangString& value);
// A 32-bit count, then each entry. Reading replaces the list; a count of 0 or
// less gives an empty list.
RKLIB_API CRKFile& operator<<(CRKFile& file, const std::vector<VXLangString>& list);
RKLIB_API CRKFile& operator>>(CRKFile& file, std::vector<VXLangString>& list);
