// CRKResManager's command-bar part: command icons in three sizes, the colour
// labels' swatches, tool tips and status texts from the command help, tool
// bars and menu bars from menu resources, and the accelerators of a menu.
// The messages, markup pictures and context menus are in RKResManager.cpp.
#include <cstring>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Menus.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPShortcutManager.h"
#include "ui/XTPToolBar.h"
#include "win32/WinApp.h"

namespace {

// The three sizes of a command's icon, in percent of its strip.
constexpr int kCommandBarsScales[] = {50, 75, 100};
constexpr int kCommandBarsNormalIcon = 16;
constexpr int kCommandBarsSwatchSizes[] = {16, 32};
// The tool bar's docking: along the top, the whole width.
constexpr DWORD kCommandBarsToolBarDocking = xtpFlagAlignTop | xtpFlagStretched;

// One strip of a bitmap at one scale, ready to be cut: its pictures in
// colour and in the registered normal state (grey when asked).
struct CommandBarsStrip {
  int itemWidth = 0;
  int height = 0;
  int width = 0;
  CBitmap colour;
  CBitmap normal;
  bool Holds(LONG index) const { return itemWidth > 0 && (index + 1) * itemWidth <= width; }
};

// The bitmap at the scale: resized and sharpened below 100 %, its item
// width scaled with it (its height when that comes out 0).
bool CommandBarsMakeStrip(VXPIP& source, int scale, bool grey, CommandBarsStrip& strip) {
  VXPIP scaled(source);
  if (scale != 100) {
    if (!scaled.Resize(static_cast<double>(scale), VXPIP::eResampleFinest, true)) return false;
    scaled.UnsharpMask(1.0, 50, 2, false);
  }
  strip.itemWidth = static_cast<int>(scale / 100.0 * source.ItemWidth());
  if (strip.itemWidth <= 0) strip.itemWidth = scaled.Height();
  strip.height = scaled.Height();
  strip.width = scaled.Width();
  if (!scaled.GetBitmap(strip.colour, nullptr, 32)) return false;
  if (!grey) return scaled.GetBitmap(strip.normal, nullptr, 32);
  scaled.GrayScale();
  return scaled.GetBitmap(strip.normal, nullptr, 32);
}

// The index-th picture of the strip under the command: normal and hot.
void CommandBarsRegister(CXTPImageManager& images, const CommandBarsStrip& strip, LONG index, UINT command) {
  std::vector<UINT> ids(static_cast<size_t>(index) + 1, 0);
  ids.back() = command;
  const CSize size(strip.itemWidth, strip.height);
  const int count = static_cast<int>(ids.size());
  images.SetIcons(static_cast<HBITMAP>(strip.normal.GetSafeHandle()), ids.data(), count, size, xtpImageNormal);
  images.SetIcons(static_cast<HBITMAP>(strip.colour.GetSafeHandle()), ids.data(), count, size, xtpImageHot);
}

void CommandBarsSetOptions(CXTPCommandBars& bars, int menuSize) {
  CXTPCommandBarsOptions& options = *bars.GetCommandBarsOptions();
  options.szIcons = CSize(kCommandBarsNormalIcon, kCommandBarsNormalIcon);
  options.szLargeIcons = CSize(menuSize, menuSize);
  options.bLargeIcons = menuSize > kCommandBarsNormalIcon ? TRUE : FALSE;
  // Pop-up menus keep the normal size once the bars' icons grow.
  const int popup = menuSize > kCommandBarsNormalIcon ? kCommandBarsNormalIcon : menuSize;
  options.szPopupIcons = CSize(popup, popup);
}

// A 32-bit picture of the size with its pixels (0x00BBGGRR colours), opaque.
HBITMAP CommandBarsSwatchBitmap(int size, const CRKResManager::SLabelSwatch& label) {
  const BITMAPINFO info = VXPIP::DibInfo32(size, size);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  const COLORREF fill = label.hasColor ? label.color : RGB(0, 0, 0);
  const COLORREF light = label.hasColor ? CRKPaintManager::LightenColor(fill, 32) : COLORREF(0xDCDCDC);
  const COLORREF dark = label.hasColor ? CRKPaintManager::DarkenColor(fill, 32) : COLORREF(0xC8C8C8);
  auto pixel = [](COLORREF c) {
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  };
  auto* out = static_cast<uint32_t*>(bits);
  const int last = size - 1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // A black frame at the edge, inside it a raised rim: light along the
      // top and left, dark along the right and bottom.
      COLORREF c = fill;
      if (x == 0 || y == 0 || x == last || y == last) c = RGB(0, 0, 0);
      else if (x == last - 1 || y == last - 1) c = dark;
      else if (x == 1 || y == 1) c = light;
      out[y * size + x] = pixel(c);
    }
  }
  return bitmap;
}

}  // namespace

bool CRKResManager::RegisterIcons(CXTPCommandBars* pCommandBars, bool bGrey, int nMenuSize) {
  if (!pCommandBars) return false;
  try {
    CommandBarsSetOptions(*pCommandBars, nMenuSize);
    CXTPImageManager& own = *pCommandBars->GetImageManager();
    CXTPImageManager& global = *XTPImageManager();
    std::unique_ptr<CommandBarsStrip[]> strips;
    LONG loaded = 0;
    for (const VXRMCommand& command : Commands()) {
      if (command.BitmapID() <= 0 || command.BitmapIndex() < 0) continue;
      if (command.BitmapID() != loaded) {
        // A bitmap that cannot be had leaves its commands without icons;
        // the next command asks again.
        loaded = 0;
        strips.reset();
        VXPIP* source = nullptr;
        if (!Bitmaps().GetBitmap(command.BitmapID(), source) || !source || !source->HasImage()) continue;
        strips = std::make_unique<CommandBarsStrip[]>(std::size(kCommandBarsScales));
        bool made = true;
        for (size_t i = 0; i < std::size(kCommandBarsScales) && made; ++i)
          made = CommandBarsMakeStrip(*source, kCommandBarsScales[i], bGrey, strips[i]);
        if (!made) {
          strips.reset();
          continue;
        }
        loaded = command.BitmapID();
      }
      if (!strips || !strips[0].Holds(command.BitmapIndex())) continue;
      const UINT id = static_cast<UINT>(command.ID());
      CommandBarsRegister(own, strips[0], command.BitmapIndex(), id);
      for (size_t i = 0; i < std::size(kCommandBarsScales); ++i)
        if (strips[i].Holds(command.BitmapIndex())) CommandBarsRegister(global, strips[i], command.BitmapIndex(), id);
    }
    return true;
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKResManager::RegisterLabelBitmaps() {
  std::vector<SLabelSwatch> labels;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (const CRKEngine5* engine = app ? app->GetEngine() : nullptr) {
    for (const CRKEngine5::SLabelDef& label : engine->XMPGetLabelDefs())
      labels.push_back(SLabelSwatch{label.Color, (label.Flags & 1) != 0});
  }
  return RegisterLabelBitmaps(labels);
}

bool CRKResManager::RegisterLabelBitmaps(const std::vector<SLabelSwatch>& labels) {
  CXTPImageManager& global = *XTPImageManager();
  for (UINT id = kFirstLabelCommand; id <= kLastLabelCommand; ++id) global.RemoveIcon(id);
  UINT id = kFirstLabelCommand;
  for (const SLabelSwatch& label : labels) {
    if (id > kLastLabelCommand) break;
    for (int size : kCommandBarsSwatchSizes) {
      CBitmap swatch;
      swatch.Attach(CommandBarsSwatchBitmap(size, label));
      if (swatch.GetSafeHandle())
        global.SetIcon(static_cast<HBITMAP>(swatch.GetSafeHandle()), id, CSize(size, size), xtpImageNormal);
    }
    ++id;
  }
  return true;
}

void CRKResManager::UpdateToolTips(CXTPCommandBars* pCommandBars) {
  if (!pCommandBars) return;
  for (int i = 0; i < pCommandBars->GetCount(); ++i)
    if (CXTPToolBar* bar = pCommandBars->GetAt(i)) SetControlHelp(bar->GetControls());
}

void CRKResManager::SetControlHelp(CXTPControls* pControls) {
  if (!pControls) return;
  for (int i = 0; i < pControls->GetCount(); ++i) {
    CXTPControl* control = pControls->GetAt(i);
    if (!control) continue;
    CString help;
    if (GetMenuHelp(control->GetID(), help) && !help.IsEmpty()) {
      control->SetTooltip(help);
      control->SetDescriptionText(help);
    }
    if (auto* popup = dynamic_cast<CXTPControlPopup*>(control); popup && popup->GetCommandBar())
      SetControlHelp(popup->GetCommandBar()->GetControls());
  }
}

void CRKResManager::LogMenuError(const char16_t* format, LONG nMenuID) {
  if (!LogFile()) return;
  CString text;
  text.Format(format, static_cast<ULONG>(nMenuID));
  LogFile()->AddError(text, __LINE__, RK_SOURCE_FILE);
}

bool CRKResManager::LoadToolBar(LONG nMenuID, CXTPCommandBar* pBar) {
  try {
    std::vector<LONG> commands;
    if (!pBar) return true;
    if (!GetCommandArrayFromMenu(nMenuID, commands, false)) {
      LogMenuError(u"Error loading the toolbar bitmap resource with the id %lu", nMenuID);
      return true;
    }
    std::vector<UINT> buttons;
    bool placeholderGone = false;
    for (LONG command : commands) {
      if (!placeholderGone && command == kScriptPlaceholder) {
        placeholderGone = true;
        continue;
      }
      buttons.push_back(static_cast<UINT>(command));
    }
    if (auto* toolBar = dynamic_cast<CXTPToolBar*>(pBar))
      toolBar->EnableDocking(toolBar->GetDockingFlags() | kCommandBarsToolBarDocking);
    pBar->SetButtons(buttons.data(), static_cast<int>(buttons.size()));
    // The bars keep no customisation yet, so there is no original state of
    // the controls to record for a reset.
    SetControlHelp(pBar->GetControls());
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool CRKResManager::LoadMenuBar(LONG nMenuID, CXTPCommandBar* pBar) {
  try {
    if (!pBar) return true;
    CMenu menu;
    if (!menu.CreateMenu() || !GetMenu(nMenuID, menu)) {
      LogMenuError(u"Error loading the menu resource with the id %lu", nMenuID);
      return true;
    }
    // By command the first item is found depth first, pop-ups' items included.
    menu.RemoveMenu(static_cast<UINT>(kScriptPlaceholder), MF_BYCOMMAND);
    pBar->LoadMenu(&menu, TRUE);
    SetControlHelp(pBar->GetControls());
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool CRKResManager::RegisterAccelerators(CXTPCommandBars* pCommandBars, LONG nMenuID) {
  if (!pCommandBars) return false;
  HACCEL table = CreateAcceleratorTableFromMenu(nMenuID, false);
  if (!table) return true;
  const BOOL set = pCommandBars->GetShortcutManager()->SetAccelerators(table);
  ::DestroyAcceleratorTable(table);
  return set != FALSE;
}
