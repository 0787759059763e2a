// VXDataSource: the formats a drag of the program carries, and the payload
// taken back out of a data object.
#include "src/app/dataexchange/VXDataSource.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "win32/ShellDrop.h"

namespace {

constexpr UINT kDataSourceStreamSize = 64 * 1024;

COrvidaApp* DataSourceApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void DataSourceError(const char16_t* text, int line) {
  COrvidaApp* app = DataSourceApp();
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddError(text, line, RK_SOURCE_FILE);
}

std::u16string DataSourceLocation(const CRKURI& uri) {
  return uri.Type() != CRKURI::eTypeFile ? uri.AsString() : uri.WindowsPath();
}

}  // namespace

bool RKOpenDatabaseId(GUID& id) {
  COrvidaApp* app = DataSourceApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine || !engine->IsOpen()) return false;
  id = engine->GetUniqueID();
  return true;
}

VXDataSource::VXDataSource() : m_nFormat(::RegisterClipboardFormatW(VXDragDropData::kFormatName)) {}

VXDataSource::~VXDataSource() = default;

bool VXDataSource::SetGlobalData(DWORD dwFormats, const GUID* pDatabaseId) {
  if (pDatabaseId) m_data.m_guidDatabase = *pDatabaseId;
  struct Offer {
    DWORD bit;
    UINT format;
    HGLOBAL (VXDataSource::*make)();
  };
  const Offer offers[] = {{eFormatPrivate, m_nFormat, &VXDataSource::GetPrivateData},
                          {eFormatFileDrop, CF_HDROP, &VXDataSource::GetFileDropData},
                          {eFormatText, CF_TEXT, &VXDataSource::GetTextData},
                          {eFormatUnicodeText, CF_UNICODETEXT, &VXDataSource::GetUnicodeTextData}};
  for (const Offer& offer : offers) {
    if (!(dwFormats & offer.bit)) continue;
    HGLOBAL block = (this->*offer.make)();
    if (!block) return false;
    CacheGlobalData(static_cast<CLIPFORMAT>(offer.format), block);
  }
  return true;
}

void VXDataSource::SetDragImage(HBITMAP hBitmap, COLORREF crColorKey) {
  if (!hBitmap) return;
  BITMAP info{};
  plat::ui::DragImage image;
  if (::GetObjectW(hBitmap, sizeof info, &info) == sizeof info && info.bmWidth > 0 && info.bmHeight > 0) {
    BITMAPINFO rows{};
    rows.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    rows.bmiHeader.biWidth = info.bmWidth;
    rows.bmiHeader.biHeight = -info.bmHeight;
    rows.bmiHeader.biPlanes = 1;
    rows.bmiHeader.biBitCount = 32;
    rows.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    HDC dc = ::CreateCompatibleDC(nullptr);
    const int read = dc ? ::GetDIBits(dc, hBitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &rows,
                                      DIB_RGB_COLORS)
                        : 0;
    if (dc) ::DeleteDC(dc);
    if (read == info.bmHeight) {
      // The colour key is see-through, every other pixel opaque (the
      // bitmap's own alpha byte is not kept by every drawing).
      const uint32_t key = (uint32_t{GetRValue(crColorKey)} << 16) | (uint32_t{GetGValue(crColorKey)} << 8) |
                           GetBValue(crColorKey);
      for (uint32_t& p : pixels) p = (p & 0xFFFFFFu) == key ? 0u : (p | 0xFF000000u);
      image.width = info.bmWidth;
      image.height = info.bmHeight;
      image.pixels = std::move(pixels);
      // The pointer holds the picture by its lower left corner.
      image.hotspot = POINT{0, info.bmHeight};
    }
  }
  if (image.Empty()) DataSourceError(u"The drag image could not be read", __LINE__);
  SetDragImage(std::move(image));
  // The drag keeps its own copy: the bitmap is the caller's no longer.
  ::DeleteObject(hBitmap);
}

void VXDataSource::SetDragImageFromStrip(int nIcon, CWnd* pWnd, COLORREF crBackground) {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  if (!resources || !resources->GetBitmap(kDragImageStrip, strip) || !strip || strip->Height() <= 0) {
    DataSourceError(u"The icon strip of the drag images is missing", __LINE__);
    return;
  }
  const int size = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  if (nIcon < 0 || (nIcon + 1) * size > strip->Width()) {
    DataSourceError(u"The drag image's icon is not in its strip", __LINE__);
    return;
  }
  // The icon over the background colour, drawn as the window draws.
  CClientDC window(pWnd);
  CDC dc;
  CBitmap picture;
  if (!dc.CreateCompatibleDC(&window) || !picture.CreateCompatibleBitmap(&window, size, strip->Height())) {
    DataSourceError(u"The drag image could not be drawn", __LINE__);
    return;
  }
  CBitmap* before = dc.SelectObject(&picture);
  dc.FillSolidRect(0, 0, size, strip->Height(), crBackground);
  strip->AlphaBlendSlice(&dc, nIcon, size, 0, 0, 255, true);
  dc.SelectObject(before);
  SetDragImage(static_cast<HBITMAP>(picture.Detach()), kDragImageColorKey);
}

HGLOBAL VXDataSource::GetPrivateData() {
  if (m_data.m_nKind == VXDragDropData::eKindNone) return nullptr;
  CRKMemFile stream(false, kDataSourceStreamSize, kDataSourceStreamSize);
  if (!m_data.Store(stream)) {
    DataSourceError(u"Unable to serialize data", __LINE__);
    return nullptr;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(stream.GetFileSize()));
  stream.Seek(0, CRKFile::eSeekBegin);
  try {
    if (!bytes.empty()) stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  } catch (...) {
    DataSourceError(u"Unable to serialize data", __LINE__);
    return nullptr;
  }
  HGLOBAL block = plat::ui::GlobalBlockOf(bytes);
  if (!block) DataSourceError(u"Unable to get global memory for clipboard", __LINE__);
  return block;
}

void VXDataSource::AddFileDropEntries(std::vector<std::u16string>& entries) const {
  COrvidaApp* app = DataSourceApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine) return;
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindFolders:
      for (UINT id : m_data.m_arrIds) {
        CRKFolder5 folder;
        if (engine->GetFolder(id, &folder) == rk::kEngineSuccess) entries.push_back(DataSourceLocation(folder.URI()));
      }
      break;
    case VXDragDropData::eKindCategories:
      for (UINT id : m_data.m_arrIds) {
        CString name;
        if (engine->GetFullGroupName(id, name) == rk::kEngineSuccess) entries.push_back(name.GetString());
      }
      break;
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles:
      for (const auto& pair : m_data.m_arrPairs) {
        CRKURI location;
        if (engine->GetFileURI(pair.second, location) == rk::kEngineSuccess)
          entries.push_back(DataSourceLocation(location));
      }
      break;
    case VXDragDropData::eKindCollections:
      for (UINT id : m_data.m_arrIds) {
        CString name;
        if (engine->CollectionManager().GetQualifiedCollectionName(static_cast<int>(id), name, u'|', false, false))
          entries.push_back(name.GetString());
      }
      break;
    default:
      break;
  }
}

HGLOBAL VXDataSource::GetFileDropData() {
  std::vector<std::u16string> entries;
  AddFileDropEntries(entries);
  if (entries.empty()) return nullptr;
  HGLOBAL block = plat::ui::MakeDropFiles(entries);
  if (!block) DataSourceError(u"Unable to get global memory for clipboard", __LINE__);
  return block;
}

bool VXDataSource::GetGlobalData(COleDataObject* pDataObject) {
  m_data.m_nKind = VXDragDropData::eKindNone;
  if (!pDataObject || !pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(m_nFormat))) return false;
  HGLOBAL block = pDataObject->GetGlobalData(static_cast<CLIPFORMAT>(m_nFormat));
  const std::vector<BYTE> bytes = plat::ui::GlobalBlockBytes(block);
  ::GlobalFree(block);
  CRKMemFile stream(false, kDataSourceStreamSize, kDataSourceStreamSize);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  stream.Seek(0, CRKFile::eSeekBegin);
  if (!m_data.Load(stream)) return false;
  GUID open{};
  if (RKOpenDatabaseId(open) && std::memcmp(&open, &m_data.m_guidDatabase, sizeof(open)) != 0) {
    m_data.m_nKind = VXDragDropData::eKindNone;
    return false;
  }
  return true;
}
