// The resource manager's picture lookups: strips as images, bitmaps and
// image lists, the picture list of commands, and icons. The tables are
// VXRMBitmapTable and VXRMIconTable, the rest of the manager in
// VXResManager.cpp.
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"
#include "resources/VXResManager.h"

namespace {
constexpr char16_t kResManagerBitmapsLogSource[] = u"VXResManager";
}  // namespace

void VXResManager::LogBitmapFailure(LONG nID) const {
  if (!m_log) return;
  CString text;
  text.Format(u"RM: Failed to access bitmap %ld", nID);
  m_log->AddError(text.GetString(), __LINE__, kResManagerBitmapsLogSource);
}

bool VXResManager::GetBitmap(LONG nID, VXPIP*& image) const {
  AddHist(SHistItem::eBitmap, nID, nullptr);
  if (m_bitmaps.GetBitmap(nID, image)) return true;
  LogBitmapFailure(nID);
  return false;
}

bool VXResManager::GetBitmap(LONG nID, CBitmap& bitmap) const {
  VXPIP* image = nullptr;
  return GetBitmap(nID, image) && image->GetBitmap(bitmap, nullptr, 0);
}

bool VXResManager::GetBitmap(const CString& strResID, VXPIP*& image) const {
  AddHist(SHistItem::eBitmap, 0, strResID.GetString());
  return GetBitmap(m_bitmaps.MapResID(strResID), image);
}

bool VXResManager::GetBitmap(const CString& strResID, CBitmap& bitmap) const {
  AddHist(SHistItem::eBitmap, 0, strResID.GetString());
  return GetBitmap(m_bitmaps.MapResID(strResID), bitmap);
}

bool VXResManager::GetBitmapFileName(LONG nID, CString& strFileName) const {
  AddHist(SHistItem::eBitmap, nID, nullptr);
  if (m_bitmaps.GetBitmapFileName(nID, strFileName)) return true;
  LogBitmapFailure(nID);
  return false;
}

bool VXResManager::GetBitmapItemWidth(LONG nID, int& nWidth) {
  AddHist(SHistItem::eBitmap, nID, nullptr);
  VXPIP* image = nullptr;
  if (!m_bitmaps.GetBitmap(nID, image)) return false;
  nWidth = image->ItemWidth();
  return true;
}

bool VXResManager::CreateImageList(LONG nID, CImageList& list) const { return m_bitmaps.GetImageList(nID, list); }

bool VXResManager::CreateImageList(const CString& strResID, CImageList& list) const {
  return m_bitmaps.GetImageList(m_bitmaps.MapResID(strResID), list);
}

bool VXResManager::GetIcon(LONG nID, VXRMIconTable::EIconSize eSize, HICON& icon) const {
  AddHist(SHistItem::eBitmap, nID, nullptr);
  return m_icons.GetIcon(nID, eSize, icon);
}

// Two passes over the numbers: the first sizes the list (the widest picture,
// the tallest strip), the second appends each command's picture. Each strip
// is cut once per call and its pictures shared by the commands that use it:
// the pictures are the same as cutting it again for every command.
bool VXResManager::GetImageList(const std::vector<LONG>& numbers, CImageList& list) {
  list.DeleteImageList();
  // The first command of each number, found once for both passes; a found
  // command is recorded at every look-up as FindCommand records it.
  std::unordered_map<LONG, const VXRMCommand*> byNumber;
  for (const VXRMCommand& command : m_vecCommands) byNumber.emplace(command.ID(), &command);
  auto find = [&](LONG number) -> const VXRMCommand* {
    const auto found = byNumber.find(number);
    if (found == byNumber.end()) return nullptr;
    AddHist(SHistItem::eCommand, number, nullptr);
    return found->second;
  };
  bool known = true;
  int width = 0, height = 0, count = 0;
  for (LONG number : numbers) {
    const VXRMCommand* command = find(number);
    VXPIP* image = nullptr;
    if (!command) known = false;
    else if (command->BitmapIndex() >= 0 && GetBitmap(command->BitmapID(), image)) {
      width = std::max(width, image->ItemWidth());
      height = std::max(height, image->Height());
      ++count;
    }
  }
  if (!known || !list.Create(width, height, ILC_COLOR32 | ILC_MASK, count, 1)) return false;
  std::map<LONG, std::unique_ptr<CImageList>> strips;
  for (LONG number : numbers) {
    const VXRMCommand* command = find(number);
    VXPIP* image = nullptr;
    if (!command || command->BitmapIndex() < 0 || !GetBitmap(command->BitmapID(), image)) continue;
    std::unique_ptr<CImageList>& strip = strips[command->BitmapID()];
    if (!strip) {
      strip = std::make_unique<CImageList>();
      m_bitmaps.GetImageList(command->BitmapID(), *strip);
    }
    if (!strip->GetSafeHandle()) continue;
    HICON icon = ImageList_GetIcon(*strip, command->BitmapIndex(), ILD_NORMAL);
    if (!icon) return false;
    const int added = ImageList_ReplaceIcon(list, -1, icon);
    DestroyIcon(icon);
    if (added < 0) return false;
  }
  return true;
}
