// OleTranslateColor (ui/OleCtl.h): OLE colours to drawing colours, the
// system colours through the fixed scheme of GetSysColor.
#include "ui/OleCtl.h"
#include "ui/WinUser.h"

namespace {

// COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30): the indices Windows defines.
constexpr DWORD kOleColorLastSystemIndex = 30;

}  // namespace

HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE hpal, COLORREF* lpcolorref) {
  const DWORD form = clr >> 24;
  COLORREF translated = static_cast<COLORREF>(clr);
  if (form == 0x80) {
    const DWORD index = clr & 0x00FFFFFFu;
    if (index > kOleColorLastSystemIndex) return E_INVALIDARG;
    translated = GetSysColor(static_cast<int>(index));
  } else if (form == 0x01) {
    // Without palettes no index can be found in one.
    if (hpal != nullptr) return E_INVALIDARG;
  } else if (form != 0x00 && form != 0x02) {
    return E_INVALIDARG;
  }
  if (lpcolorref != nullptr) *lpcolorref = translated;
  return S_OK;
}
