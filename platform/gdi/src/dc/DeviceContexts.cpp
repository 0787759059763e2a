// Device contexts, selection, deletion, device capabilities and the
// records GetObjectW gives.
#include <cstring>

#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "print/PrinterDevices.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/WinError.h"

using plat::gdi::Bitmap;
using plat::gdi::DeviceContext;
using plat::gdi::ObjectTable;

namespace {

// Puts a brush or pen into a DC's slot, keeping the selection counts; the
// handle selected before.
template <typename Object>
HGDIOBJ DeviceContextsSwapLocked(std::shared_ptr<Object>& slot, HGDIOBJ& slotHandle, std::shared_ptr<Object> object,
                                 HGDIOBJ handle) {
  HGDIOBJ previous = slotHandle;
  // The old object gives up its count before the new one gains its own, so selecting the brush or
  // pen already in the slot leaves its count unchanged. DeleteObject refuses a brush or pen while
  // its count is not zero, so a slot changed by any other route would leave that count wrong.
  if (slot) --slot->selections;
  if (object) ++object->selections;
  slot = std::move(object);
  slotHandle = handle;
  return previous;
}

// GetObjectW's answer for a record of fixed size: its size for a null
// buffer, 0 for a buffer too small to hold it.
template <typename Record>
int DeviceContextsGiveRecord(const Record& record, int c, LPVOID pv) {
  if (!pv) return sizeof(Record);
  if (c < static_cast<int>(sizeof(Record))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(pv, &record, sizeof(Record));
  return sizeof(Record);
}

// What a DC going away leaves selected: free again.
void DeviceContextsReleaseLocked(DeviceContext& dc) {
  // Clearing selectedInto lets another DC select the bitmap and lets DeleteObject remove it. A
  // stock bitmap is skipped because it never carries the mark: several DCs may hold it at once.
  // This has to come before the reset, which drops the pointer. The font needs no such step, since
  // fonts keep no selection count.
  if (dc.selected && !dc.selected->stock) dc.selected->selectedInto = nullptr;
  dc.selected.reset();
  DeviceContextsSwapLocked(dc.brush, dc.brushHandle, std::shared_ptr<plat::gdi::Brush>(), nullptr);
  DeviceContextsSwapLocked(dc.pen, dc.penHandle, std::shared_ptr<plat::gdi::Pen>(), nullptr);
}

// A DC of the screen (of one monitor when device names it), of a window
// (with its surface) or of memory, with the stock bitmap, brush and pen a DC
// starts with.
HDC DeviceContextsNewDc(bool screen, std::u16string device = {}, HWND window = nullptr,
                        std::shared_ptr<Bitmap> windowSurface = nullptr,
                        std::shared_ptr<plat::gdi::print::PrinterDevice> printer = nullptr) {
  auto& table = ObjectTable::Get();
  auto dc = std::make_shared<DeviceContext>();
  // The resolution and the page are read from printer before the move below empties it.
  dc->dpi = printer ? printer->settings.dpiY : plat::gdi::ScreenResolution();
  if (printer) dc->printerPage = printer->page;
  dc->printer = std::move(printer);
  dc->screen = screen;
  dc->device = std::move(device);
  dc->window = window;
  dc->windowSurface = std::move(windowSurface);
  std::lock_guard guard(table.Lock());
  // A printer's DC comes here with screen false and so gets the stock bitmap too, while a screen
  // or window DC keeps selected null. SelectObject relies on this: it dereferences dc->selected
  // once it has turned away screen and printer DCs.
  if (!screen) {
    dc->selectedHandle = table.StockBitmapHandle();
    dc->selected = table.BitmapLocked(dc->selectedHandle);
  }
  HGDIOBJ brush = table.StockObject(WHITE_BRUSH);
  HGDIOBJ pen = table.StockObject(BLACK_PEN);
  DeviceContextsSwapLocked(dc->brush, dc->brushHandle, table.BrushLocked(brush), brush);
  DeviceContextsSwapLocked(dc->pen, dc->penHandle, table.PenLocked(pen), pen);
  dc->fontHandle = table.StockObject(SYSTEM_FONT);
  dc->font = table.FontLocked(dc->fontHandle);
  return table.AddLocked(std::move(dc));
}

// Compares without regard to ASCII case, terminator included. "display" matches; "DISP" fails
// where its 0 meets the L, before anything past its end is read; "DISPLAYS" fails where its S
// meets the final 0.
bool DeviceContextsIsDisplay(LPCWSTR name) {
  static constexpr char16_t kDisplay[] = u"DISPLAY";
  if (!name) return false;
  for (size_t i = 0;; ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != kDisplay[i]) return false;
    if (c == 0) return true;
  }
}

}  // namespace

// The given DC is only checked for being valid; none of its settings carry over, and null is
// accepted. The lock ends with the if block, because DeviceContextsNewDc takes it again.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc) {
    auto& table = ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    if (!table.DcLocked(hdc)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  return DeviceContextsNewDc(false);
}

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const void* pdm) {
  if (!pwszDriver && !pwszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null driver with a device name also lands here, as DeviceContextsIsDisplay answers false for
  // null. If no printer device can be made, the result is null.
  if (!DeviceContextsIsDisplay(pwszDriver)) {
    // A printer's DC: the device names the printer, whatever the driver.
    auto printer = plat::gdi::print::MakePrinterDevice(pwszDevice, pdm);
    return printer ? DeviceContextsNewDc(false, {}, nullptr, nullptr, std::move(printer)) : nullptr;
  }
  // A named device must be one of the monitors; every one draws on the virtual screen.
  plat::ui::MonitorEntry monitor;
  if (pwszDevice && *pwszDevice) {
    if (!plat::ui::MonitorOfDevice(pwszDevice, monitor)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return DeviceContextsNewDc(true, monitor.device);
  }
  return DeviceContextsNewDc(true);
}

// Takes any DC in the table, whichever call made it. The selected objects are let go first; a
// bitmap left marked as selected into a removed DC could be neither selected elsewhere nor
// deleted.
BOOL DeleteDC(HDC hdc) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DeviceContextsReleaseLocked(*dc);
  table.RemoveLocked(hdc);
  return TRUE;
}

HDC GetDC(HWND hWnd) {
  if (!hWnd) return DeviceContextsNewDc(true);
  // The surface comes with the DC's first drawing: a window painted only
  // by an empty WM_PAINT never gets one.
  RECT client{};
  // The call serves as the test that the window exists; the rectangle itself is not used.
  if (!GetClientRect(hWnd, &client)) return nullptr;
  const HDC hdc = DeviceContextsNewDc(true, {}, hWnd);
  // A window laid out from right to left hands its mirrored layout on to the DC.
  if (hdc && (GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) SetLayout(hdc, LAYOUT_RTL);
  return hdc;
}

int ReleaseDC(HWND hWnd, HDC hDC) {
  auto& table = ObjectTable::Get();
  bool screenDrawn = false, windowDrawn = false;
  {
    std::lock_guard guard(table.Lock());
    auto dc = table.DcLocked(hDC);
    // A window's DC is released through its own window only.
    if (!dc || !dc->screen || (dc->window && dc->window != hWnd)) return 0;
    // Both facts are noted while the DC is still at hand, since the block's end drops it. They are
    // acted on after the lock is released, so that the window code does not run with the object
    // table locked. A DC nobody drew with sets neither and causes no showing.
    screenDrawn = !dc->window && dc->screenTargetTaken;
    windowDrawn = dc->window && dc->windowSurface;
    DeviceContextsReleaseLocked(*dc);
    table.RemoveLocked(hDC);
  }
  // What was drawn on the screen shows over the windows (WindowPaint.h);
  // what was drawn on a window's surface shows on it now.
  if (screenDrawn) plat::gdi::NotifyScreenDrawn();
  if (windowDrawn) plat::ui::ShowSurfaceDrawn(hWnd);
  return 1;
}

// Finds the kind of h by asking the table for a brush, pen, font, region and bitmap in turn. The
// result is the handle that was in the same slot before, so a caller can put it back with a second
// call.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (dc) {
    if (auto brush = table.BrushLocked(h)) return DeviceContextsSwapLocked(dc->brush, dc->brushHandle, brush, h);
    if (auto pen = table.PenLocked(h)) return DeviceContextsSwapLocked(dc->pen, dc->penHandle, pen, h);
    if (auto font = table.FontLocked(h)) {
      // The DC keeps the font's record while it is selected.
      HGDIOBJ previous = dc->fontHandle;
      dc->font = std::move(font);
      dc->fontHandle = h;
      return previous;
    }
    if (table.RegionLocked(h)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
  }
  auto bitmap = table.BitmapLocked(h);
  if (!dc || !bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Only memory DCs take bitmaps; a bitmap draws for one DC at a time.
  if (dc->screen || dc->printer) return nullptr;
  // This test must precede the next one: a bitmap already in this DC has selectedInto set and
  // would be refused as busy.
  if (dc->selected == bitmap) return h;
  if (!bitmap->stock && bitmap->selectedInto) return nullptr;
  HGDIOBJ previous = dc->selectedHandle;
  // The mark moves from the old bitmap to the new one, so that each non-stock bitmap names the DC
  // holding it. Stock bitmaps stay unmarked and can be in many DCs at the same time.
  if (!dc->selected->stock) dc->selected->selectedInto = nullptr;
  if (!bitmap->stock) bitmap->selectedInto = hdc;
  dc->selected = std::move(bitmap);
  dc->selectedHandle = h;
  return previous;
}

int SaveDC(HDC hdc) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The pen, brush and font are kept as handles, without raising any selection count, so a saved
  // brush or pen can be deleted once it is no longer selected. The size returned is the level
  // RestoreDC takes, starting at 1.
  dc->saved.push_back({dc->penHandle, dc->brushHandle, dc->fontHandle, dc->textColor, dc->bkColor, dc->bkMode, dc->rop2,
                       dc->icmMode, dc->stretchMode, dc->mapping, dc->icmTransform, dc->icmProfile});
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  // The state is copied out of the locked block because the handles are put back through
  // SelectObject, which takes the table's lock itself.
  plat::gdi::DeviceContext::SavedState state{};
  {
    auto& table = ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    auto dc = table.DcLocked(hdc);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    const long long count = static_cast<long long>(dc->saved.size());
    // A positive level counts from the oldest save, a negative one from the newest. With three
    // saves, 1 gives index 0, -1 gives index 2 and -3 gives index 0; 4 and -4 fall outside and are
    // refused, as is 0. The wide type keeps the sum from overflowing for extreme arguments.
    const long long index = nSavedDC < 0 ? count + nSavedDC : static_cast<long long>(nSavedDC) - 1;
    if (nSavedDC == 0 || index < 0 || index >= count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    state = dc->saved[static_cast<size_t>(index)];
    // Drops the restored level and every later one. Restoring level 2 of 3 leaves one save, so the
    // next SaveDC returns 2 again.
    dc->saved.resize(static_cast<size_t>(index));
    dc->textColor = state.textColor;
    dc->bkColor = state.bkColor;
    dc->bkMode = state.bkMode;
    dc->rop2 = state.rop2;
    dc->icmMode = state.icmMode;
    dc->stretchMode = state.stretchMode;
    dc->mapping = state.mapping;
    dc->icmTransform = state.icmTransform;
    dc->icmProfile = state.icmProfile;
  }
  // The objects as SelectObject selects them (one deleted since stays out).
  for (HGDIOBJ object : {state.pen, state.brush, state.font})
    if (object) SelectObject(hdc, object);
  return TRUE;
}

// Stock objects report success and stay in the table. A brush, pen or bitmap that is selected is
// refused with FALSE and no error code, while an unknown handle sets ERROR_INVALID_HANDLE.
BOOL DeleteObject(HGDIOBJ ho) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  if (auto font = table.FontLocked(ho); font && font->stock) return TRUE;
  // A font may go even while selected: the DC holds its own reference to the record, so text can
  // still use it after the handle is gone.
  if (table.RegionLocked(ho) || table.FontLocked(ho)) {
    table.RemoveLocked(ho);
    return TRUE;
  }
  auto brush = table.BrushLocked(ho);
  // The pen is looked up only when h is no brush, so at most one of the two is set and the choices
  // below read the right one.
  auto pen = brush ? nullptr : table.PenLocked(ho);
  if (brush || pen) {
    if (brush ? brush->stock : pen->stock) return TRUE;
    if (brush ? brush->selections : pen->selections) return FALSE;
    table.RemoveLocked(ho);
    return TRUE;
  }
  auto bitmap = table.BitmapLocked(ho);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bitmap->stock) return TRUE;
  if (bitmap->selectedInto) return FALSE;
  table.RemoveLocked(ho);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto& table = ObjectTable::Get();
  int dpi = 96;
  SIZE page{0, 0};
  std::shared_ptr<plat::gdi::print::PrinterDevice> printer;
  {
    std::lock_guard guard(table.Lock());
    auto dc = table.DcLocked(hdc);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    dpi = dc->dpi;
    page = dc->ownPageSize;
    // The printer is shared out of the locked block, so it outlives a DC deleted meanwhile and
    // answers Caps without the table being locked.
    printer = dc->printer;
  }
  if (printer) return printer->Caps(index);
  // Memory DCs answer for the screen they are compatible with, as on Windows.
  const SIZE screen = page.cx > 0 ? page : plat::gdi::ScreenSize();
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    // Millimetres at 96 pixels an inch.
    case HORZSIZE: return (screen.cx * 254 + 480) / 960;
    // Adding 480, half the divisor, rounds to the nearest millimetre: 1080 pixels give (274320 +
    // 480) / 960 = 286, where the exact size is 285.75.
    case VERTSIZE: return (screen.cy * 254 + 480) / 960;
    case BITSPIXEL: return plat::gdi::ScreenColorDepth();
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    // The DC's own resolution shows in these two answers alone; the millimetre sizes above keep to
    // 96.
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

// The references are taken under the table's lock and read after it, so an object deleted
// meanwhile stays alive until its record is filled.
int GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::shared_ptr<plat::gdi::Font> font;
  std::shared_ptr<plat::gdi::Pen> pen;
  std::shared_ptr<plat::gdi::Brush> brush;
  {
    auto& table = ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    font = table.FontLocked(h);
    pen = table.PenLocked(h);
    brush = table.BrushLocked(h);
  }
  if (pen) {
    LOGPEN record{};
    record.lopnStyle = pen->null ? PS_NULL : static_cast<UINT>(pen->style);
    record.lopnWidth.x = pen->givenWidth;
    record.lopnColor = pen->color;
    return DeviceContextsGiveRecord(record, c, pv);
  }
  if (brush) {
    LOGBRUSH record{};
    // A null brush comes first, whatever its hatch; otherwise a hatch of 0 or more means hatched
    // and a negative one solid.
    record.lbStyle = brush->null ? BS_NULL : brush->hatch >= 0 ? BS_HATCHED : BS_SOLID;
    record.lbColor = brush->color;
    record.lbHatch = brush->hatch >= 0 ? static_cast<ULONG_PTR>(brush->hatch) : 0;
    return DeviceContextsGiveRecord(record, c, pv);
  }
  if (font) {
    // As much of the record as the buffer holds.
    if (!pv) return sizeof(LOGFONTW);
    const int n = c < static_cast<int>(sizeof(LOGFONTW)) ? c : static_cast<int>(sizeof(LOGFONTW));
    if (n <= 0) return 0;
    std::memcpy(pv, &font->logFont, static_cast<size_t>(n));
    return n;
  }
  auto bitmap = ObjectTable::Get().FindBitmap(h);
  if (!bitmap) return 0;
  // A section fills a whole DIBSECTION only if the buffer can hold it. A smaller buffer that still
  // holds a BITMAP gets just that leading part, as for an ordinary bitmap.
  const bool asSection = bitmap->section && pv && c >= static_cast<int>(sizeof(DIBSECTION));
  if (!pv) return bitmap->section ? sizeof(DIBSECTION) : sizeof(BITMAP);
  if (c < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The pixels lock is held over the flush and the filling of the record, so the bits a caller
  // reaches through bmBits are up to date as of this call.
  std::lock_guard pixels(bitmap->pixels);
  bitmap->FlushToBits();
  DIBSECTION record{};
  record.dsBm.bmWidth = bitmap->width;
  record.dsBm.bmHeight = bitmap->height;
  record.dsBm.bmPlanes = 1;
  if (bitmap->section) {
    const auto& layout = bitmap->layout;
    record.dsBm.bmWidthBytes = static_cast<LONG>(layout.stride);
    record.dsBm.bmBitsPixel = layout.bitCount;
    record.dsBm.bmBits = bitmap->bits.get();
    record.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    record.dsBmih.biWidth = layout.width;
    // The sign gives the row order back to the caller: a top-down section of 50 rows reports -50.
    record.dsBmih.biHeight = layout.topDown ? -layout.height : layout.height;
    record.dsBmih.biPlanes = 1;
    record.dsBmih.biBitCount = layout.bitCount;
    record.dsBmih.biCompression = bitmap->createdCompression;
    record.dsBmih.biSizeImage = static_cast<DWORD>(layout.imageBytes);
    record.dsBmih.biClrUsed = layout.bitCount <= 8 ? layout.colors : 0;
    // The masks are reported for sections created with BI_BITFIELDS; for others the fields stay
    // zero, even if the layout has masks of its own.
    if (bitmap->createdCompression == BI_BITFIELDS) std::memcpy(record.dsBitfields, layout.masks, sizeof layout.masks);
  } else {
    // A bitmap that is no section is described as 32 bits a pixel, so a row of 10 pixels is 40
    // bytes. Its bmBits stays null.
    record.dsBm.bmWidthBytes = bitmap->width * 4;
    record.dsBm.bmBitsPixel = 32;
  }
  if (asSection) {
    std::memcpy(pv, &record, sizeof record);
    return sizeof(DIBSECTION);
  }
  std::memcpy(pv, &record.dsBm, sizeof(BITMAP));
  return sizeof(BITMAP);
}

BOOL GdiFlush() {
  auto& table = ObjectTable::Get();
  // The list is copied under the table's lock and flushed after it, so the table is not held up by
  // pixel work. The shared references keep a section alive if it is deleted in between.
  std::vector<std::shared_ptr<Bitmap>> sections;
  {
    std::lock_guard guard(table.Lock());
    sections = table.SectionsLocked();
  }
  for (auto& section : sections) {
    std::lock_guard pixels(section->pixels);
    section->FlushToBits();
  }
  return TRUE;
}

// ---- fonts ----

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<plat::gdi::Font>();
  font->logFont = *lplf;
  // The face name always ends within the record.
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(ObjectTable::Get().Add(std::move(font)));
}

// Sets the size GetDeviceCaps uses in place of the screen's for HORZRES, VERTRES and the
// millimetre sizes. A printer's DC is not affected there, as its printer answers first.
BOOL SetDcPageSizeForTesting(HDC hdc, int cx, int cy) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || cx <= 0 || cy <= 0) return FALSE;
  dc->ownPageSize = SIZE{cx, cy};
  return TRUE;
}

BOOL SetDcResolutionForTesting(HDC hdc, int dpi) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || dpi <= 0) return FALSE;
  dc->dpi = dpi;
  return TRUE;
}

// Swaps one int setting of the DC, named by a member pointer, so that the calls for single modes
// can share the lookup and error handling. The caller judges the value and passes the verdict in
// valid. An invalid DC is reported ahead of an invalid value, and 0 means failure.
int plat::gdi::ExchangeDcMode(HDC hdc, int DeviceContext::*mode, int value, bool valid) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || !valid) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  const int before = (*dc).*mode;
  (*dc).*mode = value;
  return before;
}

int plat::gdi::ReadDcMode(HDC hdc, int DeviceContext::*mode) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return (*dc).*mode;
}
