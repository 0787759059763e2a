// The plug-in manager's shell icons of file types, fetched once per
// extension and kept until Shutdown.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "plugincore/VXPlugInManager.h"
#include "plugincore/VXSplitPath.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

// Asks the shell for a file's icon, keeps one large icon per upper-case extension in m_Icons, and
// can paint that icon into the middle of an image. The image overload of GetIcon goes through the
// caching one, which calls GetAssociatedIcon on a miss. An icon taken directly from
// GetAssociatedIcon is not cached and is the caller's to destroy.
HICON VXPlugInManager::GetAssociatedIcon(const CString& path, bool large) {
  try {
    SHFILEINFOW info{};
    const UINT flags = SHGFI_ICON | SHGFI_ADDOVERLAYS | (large ? 0u : static_cast<UINT>(SHGFI_SMALLICON));
    if (SHGetFileInfoW(path.GetString(), 0, &info, sizeof info, flags)) return info.hIcon;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return nullptr;
}

// The first path of an extension decides the icon for later ones. The handle stays in the cache,
// so callers must not destroy it. Failures are not stored and are tried again.
bool VXPlugInManager::GetIcon(const CString& path, HICON& icon) {
  icon = nullptr;
  try {
    CString extension;
    VXSplitPath(path, extension);
    extension.MakeUpper();
    const auto cached = m_Icons.find(extension);
    if (cached != m_Icons.end()) {
      icon = cached->second;
      return true;
    }
    icon = GetAssociatedIcon(path, true);
    if (!icon) return false;
    m_Icons[extension] = icon;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPlugInManager::GetIcon(const CString& path, VXPIP* image, int size, COLORREF background) {
  HICON icon = nullptr;
  if (!image || !GetIcon(path, icon)) return false;
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  // Never smaller than the icon, so the centring offsets cannot go negative: a 32-pixel icon with
  // size 96 starts at 32, with size 16 at 0.
  const int width = std::max(size, iconWidth);
  const int height = std::max(size, iconHeight);
  if (!image->Create(width, height, 32, background)) return false;
  VXPIPDC dc(image, nullptr, true);
  // DrawIcon's size: the system's icon size.
  DrawIconEx(dc.GetSafeHdc(), (width - iconWidth) / 2, (height - iconHeight) / 2, icon, 0, 0, 0, nullptr,
             DI_NORMAL | DI_DEFAULTSIZE);
  dc.Flush(false);
  image->FillImageInfo(true, path.GetString(), 0, false);
  return true;
}
