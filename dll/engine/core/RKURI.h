#pragma once
// The place where a file or folder lives, as the whole system passes it
// around: a normalised text with a protocol prefix and forward slashes
// ("file://C:/Photos/2019/" for a folder), a folder flag and the protocol
// type that follows from the prefix. Windows paths, display names, servers
// and extensions are derived from it on demand.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/RKBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"

class RKENGINE_API CRKURI : public CRKBase {
 public:
  enum EType : int32_t {
    eTypeFile = 0,   // "file://", or no "://" at all
    eTypeFTP = 1,    // "ftp://"
    eTypeHTTP = 2,   // "http://"
    eTypeOther = 3,  // any other scheme before "://"
  };

  CRKURI() = default;
  CRKURI(const std::u16string& strURI, bool bFolder);
  CRKURI(const CString& strURI, bool bFolder);
  // Lets literals through without choosing between the two above; null is empty.
  CRKURI(LPCWSTR pszURI, bool bFolder);
  CRKURI(const CRKURI&) = default;
  CRKURI& operator=(const CRKURI&) = default;
  ~CRKURI() override;

  // Backslashes become slashes, a path gets "file://" in front, a folder
  // ends with "/"; the type follows from the stored text.
  void Set(const std::u16string& strURI, bool bFolder);
  void Set(const CString& strURI, bool bFolder);
  void Set(LPCWSTR pszURI, bool bFolder);
  // Set(folder.AsString() + name, false), the location of a file of the
  // folder, without normalizing again what the folder's location already is.
  void SetFileIn(const CRKURI& folder, std::u16string_view name);
  void Clear();
  // The two locations exchanged, without a copy of either text (the class
  // has no move: a std::move of one copies it).
  void Swap(CRKURI& other) noexcept;

  const std::u16string& AsString() const { return m_strURI; }
  bool IsFolder() const { return m_bFolder; }
  EType Type() const { return m_eType; }
  // The text after the first "://".
  std::u16string NoProtocol() const;
  // The path the file functions take: C:\a\b.jpg, \\server\share\x.jpg, C:\Photos\.
  std::u16string WindowsPath() const;
  // The containing folder's location (a folder's own), protocol included, ending with "/".
  std::u16string URIPath() const;
  // The folder part after the protocol (for ftp and http also after the host), ending with "/".
  std::u16string Path() const;
  // The drive ("C:"), share ("//server/share") or host; empty for other schemes.
  std::u16string Server() const;
  // A folder's last element ("2019"; a drive root gives "C:\"); empty for a file.
  std::u16string LastName() const;
  // A file's name; empty for a folder.
  std::u16string FileName() const;
  // The last element before and from its last dot; without a dot the whole
  // element is the name and the extension is empty.
  std::u16string NamePart() const;
  std::u16string ExtPart() const;
  // A file-system location that exists on a local or mapped volume.
  bool IsLocal() const;

  // Same folder flag and texts equal ignoring case.
  bool operator==(const CRKURI& other) const;
  bool operator!=(const CRKURI& other) const { return !(*this == other); }
  // Files before folders, then the texts ignoring case: a strict weak
  // ordering whose equivalence is operator==.
  bool operator<(const CRKURI& other) const;
  // The text alone against a text, ignoring case; the folder flag plays no part.
  bool operator<(const std::u16string& strURI) const;

  // Every "/" after the first "://" (every one when there is none) becomes "\".
  static std::u16string MakeWindowsPath(const std::u16string& strURI);
  // The text after the first "://", or all of it.
  static std::u16string StripProtocol(const std::u16string& strURI);
  // Drops one trailing "/" or "\" from a text longer than 3 characters (C:/ keeps it).
  static std::u16string StripTrailer(const std::u16string& strURI);

 protected:
  static int CompareNames(const std::u16string& a, const std::u16string& b);
  // The flag is accepted for the callers that pass it and plays no part.
  static std::u16string Normalize(const std::u16string& strURI, bool bFolder);
  // The folder form: a folder whole, a file's containing folder; ending with "/".
  static std::u16string PathFromURI(const std::u16string& strURI, bool bFolder);
  static EType TypeFromURI(const std::u16string& strURI);

 private:
  std::u16string m_strURI;
  bool m_bFolder = false;
  EType m_eType = eTypeFile;
};
