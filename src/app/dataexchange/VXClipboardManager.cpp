// VXClipboardManager: opening with retries, the blocks of text, HTML, file
// lists and the program's own formats, and the object-id lists.
#include "src/app/dataexchange/VXClipboardManager.h"

#include <cstring>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/AfxWin.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"
#include "win32/ScopeExit.h"
#include "win32/ShellDrop.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kClipboardStreamSize = 4096;
constexpr char kClipboardHTMLDescription[] =
    "Version:0.9\r\nStartHTML:#SSSSSSS\r\nEndHTML:#EEEEEEE\r\n"
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n";

void ClipboardError(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, RK_SOURCE_FILE);
}

void ClipboardException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// Runs the body as the method it is (entry and exit at level 10); any
// exception is logged and answered with false.
template <typename Body>
bool ClipboardGuarded(const char16_t* method, int line, Body body) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, method, line, RK_SOURCE_FILE);
  try {
    return body();
  } catch (...) {
    ClipboardException(line);
    return false;
  }
}

void ClipboardReplace(std::string& text, const char* mark, size_t value) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%08zu", value);
  text.replace(text.find(mark), std::strlen(mark), digits);
}

}  // namespace

VXClipboardManager::VXClipboardManager(CWnd* pOwner) {
  if (!pOwner) pOwner = AfxGetMainWnd();
  m_hWndOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
  m_nHTMLFormat = ::RegisterClipboardFormatW(u"HTML Format");
}

VXClipboardManager::~VXClipboardManager() = default;

bool VXClipboardManager::Open(bool bEmpty) {
  // At shutdown the owner is gone before the own formats are cleared: the
  // clipboard then opens for no window rather than failing ten times.
  const HWND owner = m_hWndOwner && ::IsWindow(m_hWndOwner) ? m_hWndOwner : nullptr;
  bool opened = false;
  for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
    opened = ::OpenClipboard(owner) != FALSE;
    // Another program holds the clipboard: it lets go within moments.
    if (!opened && attempt + 1 < kOpenAttempts) ::Sleep(kOpenRetryWait);
  }
  if (!opened) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddWarning(u"VXClipboardManager: Unable to open the clipboard", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  }
  if (bEmpty && !::EmptyClipboard()) {
    ::CloseClipboard();
    return false;
  }
  return true;
}

bool VXClipboardManager::Close() { return ::CloseClipboard() != FALSE; }

bool VXClipboardManager::HasOwnData() const {
  for (UINT format = eFormatFirstPrivate; format <= eFormatLastPrivate; ++format)
    if (::IsClipboardFormatAvailable(format)) return true;
  return false;
}

bool VXClipboardManager::Clear(bool bOnlyOwnData) {
  return ClipboardGuarded(u"VXClipboardManager::Clear", __LINE__, [&] {
    if (bOnlyOwnData && !HasOwnData()) return false;
    if (!Open(true)) return false;
    Close();
    return true;
  });
}

bool VXClipboardManager::IsFormatAvailable(UINT nFormat) const { return ::IsClipboardFormatAvailable(nFormat) != FALSE; }

bool VXClipboardManager::PlaceBlock(UINT nFormat, const BYTE* pHeader, size_t nHeader, const BYTE* pData,
                                    size_t nData) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, nHeader + nData);
  if (!block) {
    ClipboardError(u"VXClipboardManager: Unable to get global memory for clipboard", __LINE__);
    return false;
  }
  auto* at = static_cast<BYTE*>(::GlobalLock(block));
  if (!at) {
    ::GlobalFree(block);
    ClipboardError(u"VXClipboardManager: Unable to lock global memory", __LINE__);
    return false;
  }
  if (nHeader) std::memcpy(at, pHeader, nHeader);
  if (nData) std::memcpy(at + nHeader, pData, nData);
  ::GlobalUnlock(block);
  if (!::SetClipboardData(nFormat, block)) {
    ::GlobalFree(block);
    ClipboardError(u"VXClipboardManager: Unable to set data", __LINE__);
    return false;
  }
  return true;
}

bool VXClipboardManager::ReadBlock(UINT nFormat, std::vector<BYTE>& bytes) {
  HANDLE block = ::GetClipboardData(nFormat);
  if (!block) {
    ClipboardError(u"VXClipboardManager: Failed to get clipboard data", __LINE__);
    return false;
  }
  const SIZE_T size = ::GlobalSize(block);
  const auto* at = static_cast<const BYTE*>(::GlobalLock(block));
  if (!at && size != 0) {
    ClipboardError(u"VXClipboardManager: Failed to lock data", __LINE__);
    return false;
  }
  bytes.assign(at, at + size);
  if (at) ::GlobalUnlock(block);
  return true;
}

bool VXClipboardManager::SetClipboardText(const CString& strText) {
  return ClipboardGuarded(u"VXClipboardManager::SetClipboardText", __LINE__, [&] {
    const size_t bytes = (static_cast<size_t>(strText.GetLength()) + 1) * sizeof(char16_t);
    return PlaceBlock(CF_UNICODETEXT, nullptr, 0, reinterpret_cast<const BYTE*>(strText.GetString()), bytes);
  });
}

bool VXClipboardManager::CopyText(const CString& strText) {
  return ClipboardGuarded(u"VXClipboardManager::CopyText", __LINE__, [&] {
    if (!Open(true)) return false;
    const auto close = plat::MakeScopeExit([&] { Close(); });
    return SetClipboardText(strText);
  });
}

std::vector<BYTE> VXClipboardManager::BuildHTMLBlock(const CString& strHTML) {
  const std::string html = plat::ToUtf8(std::u16string_view(strHTML.GetString(), strHTML.GetLength()));
  std::string block(kClipboardHTMLDescription);
  const size_t start = block.size();
  ClipboardReplace(block, "#SSSSSSS", start);
  ClipboardReplace(block, "#EEEEEEE", start + html.size());
  block += html;
  std::vector<BYTE> bytes(block.begin(), block.end());
  bytes.push_back(0);
  return bytes;
}

bool VXClipboardManager::SetClipboardHTML(const CString& strHTML) {
  return ClipboardGuarded(u"VXClipboardManager::SetClipboardHTML", __LINE__, [&] {
    const std::vector<BYTE> block = BuildHTMLBlock(strHTML);
    return PlaceBlock(m_nHTMLFormat, nullptr, 0, block.data(), block.size()) && SetClipboardText(u"HTML");
  });
}

bool VXClipboardManager::CopyHTML(const CString& strHTML) {
  return ClipboardGuarded(u"VXClipboardManager::CopyHTML", __LINE__, [&] {
    if (!Open(true)) return false;
    const auto close = plat::MakeScopeExit([&] { Close(); });
    return SetClipboardHTML(strHTML);
  });
}

bool VXClipboardManager::SetClipboardFileList(const std::vector<UINT>& fileIds) {
  return ClipboardGuarded(u"VXClipboardManager::SetClipboardFileList", __LINE__, [&] {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CRKEngine5* engine = app ? app->GetEngine() : nullptr;
    std::vector<std::u16string> paths;
    for (UINT id : fileIds) {
      CRKURI location;
      if (!engine || engine->GetFileURI(id, location) != rk::kEngineSuccess) continue;
      paths.push_back(location.Type() != CRKURI::eTypeFile ? location.AsString() : location.WindowsPath());
    }
    HGLOBAL block = plat::ui::MakeDropFiles(paths);
    if (!block) {
      ClipboardError(u"VXClipboardManager: Unable to get global memory for clipboard", __LINE__);
      return false;
    }
    if (::SetClipboardData(CF_HDROP, block)) return true;
    ::GlobalFree(block);
    ClipboardError(u"VXClipboardManager: Unable to set data", __LINE__);
    return false;
  });
}

bool VXClipboardManager::PasteText(CString& strText) {
  strText.Empty();
  return ClipboardGuarded(u"VXClipboardManager::PasteText", __LINE__, [&] {
    if (!IsFormatAvailable(CF_UNICODETEXT) || !Open(false)) return false;
    const auto close = plat::MakeScopeExit([&] { Close(); });
    std::vector<BYTE> bytes;
    if (!ReadBlock(CF_UNICODETEXT, bytes)) return false;
    const size_t units = bytes.size() / sizeof(char16_t);
    std::u16string text(units, u'\0');
    if (units) std::memcpy(text.data(), bytes.data(), units * sizeof(char16_t));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    strText = CString(text.c_str());
    return true;
  });
}

bool VXClipboardManager::SetClipboardData(UINT nFormat, CRKFile& stream, DWORD dwHeader) {
  return ClipboardGuarded(u"VXClipboardManager::SetClipboardData", __LINE__, [&] {
    stream.Seek(0, CRKFile::eSeekBegin);
    std::vector<BYTE> data(static_cast<size_t>(stream.GetFileSize()));
    if (!data.empty()) stream.ReadExact(data.data(), static_cast<UINT>(data.size()));
    const bool withHeader = nFormat >= eFormatFirstPrivate && nFormat != m_nHTMLFormat;
    BYTE header[4];
    std::memcpy(header, &dwHeader, sizeof(header));
    return PlaceBlock(nFormat, header, withHeader ? sizeof(header) : 0, data.data(), data.size());
  });
}

bool VXClipboardManager::GetClipboardData(UINT nFormat, CRKFile& stream, DWORD& dwHeader) {
  return ClipboardGuarded(u"VXClipboardManager::GetClipboardData", __LINE__, [&] {
    stream.Seek(0, CRKFile::eSeekBegin);
    if (!Open(false)) return false;
    std::vector<BYTE> bytes;
    {
      const auto close = plat::MakeScopeExit([&] { Close(); });
      if (!IsFormatAvailable(nFormat) || !ReadBlock(nFormat, bytes)) return false;
    }
    size_t skip = 0;
    if (nFormat >= eFormatFirstPrivate && nFormat != m_nHTMLFormat) {
      if (bytes.size() < sizeof(dwHeader)) {
        ClipboardError(u"VXClipboardManager: the block is shorter than its header; it is refused", __LINE__);
        return false;
      }
      std::memcpy(&dwHeader, bytes.data(), sizeof(dwHeader));
      skip = sizeof(dwHeader);
    }
    if (bytes.size() > skip) stream.Write(bytes.data() + skip, static_cast<UINT>(bytes.size() - skip));
    stream.SetEndOfFile();
    stream.Seek(0, CRKFile::eSeekBegin);
    return true;
  });
}

bool VXClipboardManager::SetClipboardOidList(UINT nFormat, const CString& strDatabaseId, const std::vector<UINT>& ids,
                                             DWORD dwHeader) {
  return ClipboardGuarded(u"VXClipboardManager::SetClipboardOidList", __LINE__, [&] {
    CRKMemFile stream(false, kClipboardStreamSize, kClipboardStreamSize);
    stream << strDatabaseId << static_cast<unsigned int>(ids.size());
    for (UINT id : ids) stream << static_cast<unsigned int>(id);
    return SetClipboardData(nFormat, stream, dwHeader);
  });
}

bool VXClipboardManager::ReadOidList(CRKFile& stream, CString& strDatabaseId, std::vector<UINT>& ids) {
  ids.clear();
  try {
    CString found;
    stream >> found;
    std::vector<UINT> read(stream.ReadCount(4));
    for (UINT& id : read) stream >> id;
    strDatabaseId = found;
    ids.swap(read);
    return true;
  } catch (...) {
    ClipboardException(__LINE__);
    ClipboardError(u"VXClipboardManager: the object-id list does not hold what it announces; nothing is pasted",
                   __LINE__);
    return false;
  }
}

bool VXClipboardManager::GetClipboardOidList(UINT nFormat, CString& strDatabaseId, std::vector<UINT>& ids,
                                             DWORD& dwHeader) {
  ids.clear();
  return ClipboardGuarded(u"VXClipboardManager::GetClipboardOidList", __LINE__, [&] {
    CRKMemFile stream(false, kClipboardStreamSize, kClipboardStreamSize);
    if (!GetClipboardData(nFormat, stream, dwHeader)) return false;
    const CString expected = strDatabaseId;
    if (!ReadOidList(stream, strDatabaseId, ids)) return false;
    return strDatabaseId == expected;
  });
}
