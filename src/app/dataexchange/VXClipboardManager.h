#pragma once
// VXClipboardManager: the program's one clipboard service. It opens the
// clipboard with retries, puts Unicode text, "HTML Format", file drop lists
// and the program's own data on it, reads text and own data back, and
// empties it. The application object makes it after the main frame and
// keeps it for the program's lifetime.
//
// The program's own data uses the private formats 512 to 526. Every block
// written here under a format of 512 or above (the registered "HTML
// Format" aside) starts with a 32-bit little-endian header value of the
// writer's; the object-id lists of 513-516 follow it with the database's
// unique id string and a 32-bit count of 32-bit ids. Blocks under our
// formats may come from any program on the desktop: every length and count
// is checked against the bytes left before anything is reserved, and a
// block that does not hold what it announces is refused.
//
// The Set... calls expect the caller to have opened the clipboard (Open);
// the others open and close it themselves. The user-interface thread only;
// Open waits up to about 5 seconds while another program holds it.
//
// Error rule: every call catches all exceptions, logs them and answers
// false; a call that opened the clipboard closes it on every path.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CWnd;

class VXClipboardManager {
 public:
  // The program's private formats.
  enum EFormat : UINT {
    eFormatFirstPrivate = 512,
    eFormatFiles = 513,  // object-id list; header 1 copy, 2 cut
    eFormatFolders = 514,
    eFormatCategories = 515,
    eFormatCollections = 516,
    eFormatThesaurus = 517,
    eFormatMetadataLayout = 518,
    eFormatFavourites = 519,
    eFormatKeywords = 520,
    eFormatMetadataValues = 521,
    eFormatAttributeRows = 522,
    eFormatAnnotations = 523,
    eFormatAnnotationStyle = 524,
    eFormatPrintTemplates = 526,
    eFormatLastPrivate = 526,
  };
  enum EOidListHeader : DWORD { eHeaderCopy = 1, eHeaderCut = 2 };
  static constexpr int kOpenAttempts = 10;
  static constexpr DWORD kOpenRetryWait = 500;

  // The owner window, else the current thread's main window (may be none).
  explicit VXClipboardManager(CWnd* pOwner = nullptr);
  virtual ~VXClipboardManager();
  VXClipboardManager(const VXClipboardManager&) = delete;
  VXClipboardManager& operator=(const VXClipboardManager&) = delete;

  // Up to ten attempts, 500 ms apart; empties it after opening when asked
  // (and closes it again when that fails).
  bool Open(bool bEmpty);
  bool Close();
  // With bOnlyOwnData: empties the clipboard only when one of the formats
  // 512-526 is on it, and answers whether it did; else empties it anyway.
  bool Clear(bool bOnlyOwnData);
  bool IsFormatAvailable(UINT nFormat) const;

  bool SetClipboardText(const CString& strText);
  bool CopyText(const CString& strText);
  // "HTML Format" with its 116-character description, then the text "HTML".
  bool SetClipboardHTML(const CString& strHTML);
  bool CopyHTML(const CString& strHTML);
  // The engine's locations of the files as a file drop list; ids the
  // engine does not know are skipped.
  bool SetClipboardFileList(const std::vector<UINT>& fileIds);
  bool PasteText(CString& strText);

  // The stream's whole content under the format, the header value in front
  // for formats of 512 and above.
  bool SetClipboardData(UINT nFormat, CRKFile& stream, DWORD dwHeader);
  // The block of the format into the stream (rewound before and after),
  // the header value of formats of 512 and above apart.
  bool GetClipboardData(UINT nFormat, CRKFile& stream, DWORD& dwHeader);

  bool SetClipboardOidList(UINT nFormat, const CString& strDatabaseId, const std::vector<UINT>& ids, DWORD dwHeader);
  // True only when the block was read whole and its database id equals
  // strDatabaseId exactly. strDatabaseId then receives the block's id, and
  // the ids are filled also when that id differs: such ids belong to
  // another catalogue, and a caller must never use the ids of a false
  // result as this catalogue's. A block that does not hold what it
  // announces gives no ids at all.
  bool GetClipboardOidList(UINT nFormat, CString& strDatabaseId, std::vector<UINT>& ids, DWORD& dwHeader);

  UINT GetHTMLFormat() const { return m_nHTMLFormat; }
  // The "HTML Format" block of the text, with its closing NUL.
  static std::vector<BYTE> BuildHTMLBlock(const CString& strHTML);
  // The object-id list block after the header value.
  static bool ReadOidList(CRKFile& stream, CString& strDatabaseId, std::vector<UINT>& ids);

 private:
  bool PlaceBlock(UINT nFormat, const BYTE* pHeader, size_t nHeader, const BYTE* pData, size_t nData);
  bool ReadBlock(UINT nFormat, std::vector<BYTE>& bytes);
  bool HasOwnData() const;

  HWND m_hWndOwner = nullptr;
  UINT m_nHTMLFormat = 0;
};
