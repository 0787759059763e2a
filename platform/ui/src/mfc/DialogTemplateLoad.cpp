// CDialogTemplate: a copy of a template in global memory, read from the
// resources, and its size in pixels through its own font.
#include <cstring>

#include "ui/AfxDialog.h"
#include "win32/GlobalMemory.h"
#include "win32/MulDiv.h"

// Keeps a private copy of a dialog template in a movable global block and measures it in pixels.
// The constructor and Load both pass through SetTemplate, which checks the bytes before copying
// them; GetSizeInPixels parses the stored copy afresh. The block belongs to the object, and its
// destructor frees it.
CDialogTemplate::CDialogTemplate(LPCDLGTEMPLATEW pTemplate) {
  if (pTemplate) SetTemplate(pTemplate, plat::RegisteredResourceExtent(pTemplate));
}

CDialogTemplate::~CDialogTemplate() {
  if (m_hTemplate) GlobalFree(m_hTemplate);
}

BOOL CDialogTemplate::SetTemplate(const void* bytes, size_t size) {
  plat::ui::DialogTemplateContents contents;
  if (!plat::ui::ReadDialogTemplate(bytes, size, &contents)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  void* at = copy ? GlobalLock(copy) : nullptr;
  if (!at) {
    if (copy) GlobalFree(copy);
    return FALSE;
  }
  std::memcpy(at, bytes, size);
  GlobalUnlock(copy);
  // The old block goes after the new copy is complete, so a failed call leaves the previous
  // template in place.
  if (m_hTemplate) GlobalFree(m_hTemplate);
  m_hTemplate = copy;
  m_dwTemplateSize = static_cast<DWORD>(size);
  m_bSystemFont = (contents.style & DS_SETFONT) ? FALSE : TRUE;
  return TRUE;
}

BOOL CDialogTemplate::Load(LPCWSTR lpDialogTemplateID) {
  size_t size = 0;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, lpDialogTemplateID, &size);
  return bytes ? SetTemplate(bytes, size) : FALSE;
}

void CDialogTemplate::GetSizeInPixels(SIZE* pSize) const {
  if (!pSize) return;
  *pSize = SIZE{0, 0};
  const void* bytes = m_hTemplate ? GlobalLock(m_hTemplate) : nullptr;
  if (!bytes) return;
  plat::ui::DialogTemplateContents t;
  const bool read = plat::ui::ReadDialogTemplate(bytes, m_dwTemplateSize, &t);
  GlobalUnlock(m_hTemplate);
  if (!read) return;
  // Dialog units are quarters of the font's base width and eighths of its height: cx 200 with a
  // base width of 6 gives 200 * 6 / 4 = 300 pixels.
  const SIZE base = (t.style & DS_SETFONT) ? plat::ui::DialogBaseUnitsOfFont(t.typeface, t.pointSize, t.weight, t.italic)
                                            : plat::ui::DialogBaseUnitsOfFont({}, 0, 0, 0);
  *pSize = SIZE{MulDiv(t.cx, base.cx, 4), MulDiv(t.cy, base.cy, 8)};
}
