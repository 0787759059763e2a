// CRKIEUIModuleWnd: the page's markup, one card per panel item (see
// RKIEUIModuleWnd.h). Every text and attribute value from a module's info
// or a preset goes through VXXML::EscapeString: a script descriptor's texts
// stay texts. The window, its messages and runs are in RKIEUIModuleWnd.cpp.
//
// Each part of a card that shows carries a name of its part and the item id
// ("card.<id>", "run.<id>", "drop.<id>", "hint.<id>", "preset.<id>", "desc.<id>",
// "about.<id>"); parts that do not show are left out of the page.
#include <algorithm>

#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEUIModuleWnd.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"

namespace {

using ModuleWndPagePM = CRKPaintManager;

constexpr UINT kModuleWndPagePresetIcon = 175;
constexpr LONG kModuleWndPageExportIcon = 134, kModuleWndPageOtherIcon = 133;

CString ModuleWndPageEscape(const CString& text) { return VXXML::EscapeString(text); }

CString ModuleWndPageString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

CString ModuleWndPageHtml(COLORREF color) { return ModuleWndPagePM::HTMLColor(color); }

const char16_t* ModuleWndPageHint(DWORD flags) {
  switch (flags & CRKIEUIModuleWnd::kDropFlags) {
    case CRKIEUIModuleWnd::kFlagFiles: return u"VXR_IMPEXP_MODULEWND_DROP_HINT_FILES";
    case CRKIEUIModuleWnd::kFlagFolders: return u"VXR_IMPEXP_MODULEWND_DROP_HINT_FOLDERS";
    case CRKIEUIModuleWnd::kFlagCategories: return u"VXR_IMPEXP_MODULEWND_DROP_HINT_GROUPS";
    default: return u"VXR_IMPEXP_MODULEWND_DROP_HINT";
  }
}

bool ModuleWndPageIsDropTarget(DWORD flags) {
  return (flags & CRKIEUIModuleWnd::kDropFlags) != 0 && !(flags & CRKIEUIModuleWnd::kFlagRunButton);
}

}  // namespace

void CRKIEUIModuleWnd::BuildPage() {
  int scroll = 0;
  if (const CXTPMarkupScrollViewer* viewer = GetScrollViewer())
    scroll = viewer->GetVerticalOffset();
  else if (VXSettingsStore* store = VXSettingsStore::Instance())
    scroll = store->GetInt32UM(WorkspaceKey(kScrollSuffix), 0);
  ReleasePage();
  m_crBack = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  m_crText = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192));
  m_crPreset = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, RGB(255, 128, 0));
  m_items = m_pManager ? m_pManager->GetViewItems() : std::vector<CRKIEManager::SViewItem>();
  LoadOrderMap();
  RankItems();
  int dpi = 96;
  if (m_hWnd) {
    CClientDC dc(this);
    dpi = std::max(1, dc.GetDeviceCaps(LOGPIXELSY));
  }
  m_strFontSmall = CMarkupHelper::FormatFontSize(9, this);
  m_strFontMedium = CMarkupHelper::FormatFontSize(10, this);
  m_strFontLarge = CMarkupHelper::FormatFontSize(12, this);
  m_nButtonWidth = dpi * 100 / 96;
  m_nButtonHeight = dpi * 32 / 96;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  m_strMarkup = PageMarkup(std::max<int>(client.Width(), 1));
  m_pPage = Parse(m_strMarkup);
  if (CXTPMarkupScrollViewer* viewer = GetScrollViewer()) {
    // The offset holds only once the page was arranged in the window.
    if (!client.IsRectEmpty()) {
      CXTPMarkupDrawingContext context;
      m_pPage->Measure(&context, client.Size());
      m_pPage->Arrange(client);
    }
    viewer->SetVerticalOffset(scroll);
  }
  if (m_hWnd) Invalidate(FALSE);
}

CString CRKIEUIModuleWnd::PageMarkup(int nWidth) const {
  CString page;
  page.Format(u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
              u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
              u"<Style x:Key='OuterBorder' TargetType='Border'><Setter Property='Background' Value='%s'/>"
              u"<Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
              u"<Setter Property='Background' Value='%s'/></Trigger></Style.Triggers></Style>"
              u"<Style x:Key='DropPanel' TargetType='StackPanel'/></Page.Resources>"
              u"<ScrollViewer Name='%s' Tag='%s' VerticalScrollBarVisibility='Auto'><StackPanel Width='%d'>",
              ModuleWndPageHtml(m_crBack).GetString(), ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 10)).GetString(), kScrollViewerName,
              kScrollViewerName, nWidth);
  bool first = true;
  for (const CRKIEManager::SViewItem& item : m_items) {
    const CRKImportExport* module = m_pManager ? m_pManager->FindModule(item.module) : nullptr;
    if (!module) continue;
    if (!first) {
      CString rules;
      rules.Format(u"<Border Height='2' Background='%s'/><Border Height='1' Background='%s'/>"
                   u"<Border Height='1' Background='%s'/>",
                   ModuleWndPageHtml(ModuleWndPagePM::DarkenColor(m_crBack, 20)).GetString(), ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 15)).GetString(),
                   ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 32)).GetString());
      page += rules;
    }
    first = false;
    page += CardMarkup(item, *module, nWidth);
  }
  return page + u"</StackPanel></ScrollViewer></Page>";
}

CString CRKIEUIModuleWnd::CardMarkup(const CRKIEManager::SViewItem& item, const CRKImportExport& module,
                                     int nWidth) const {
  const CString id = ModuleWndPageEscape(item.id);
  CString card;
  card.Format(u"<Border Name='card.%s' Style='{StaticResource OuterBorder}' Tag='%s'><Grid Width='%d' Tag='%s'>"
              u"<Grid.ColumnDefinitions><ColumnDefinition Width='48'/><ColumnDefinition Width='*'/>"
              u"</Grid.ColumnDefinitions>"
              u"<Border Grid.Column='0' Cursor='Hand' MouseLeftButtonDown='%s' VerticalAlignment='Top' Padding='8'>"
              u"<Image Source='%s' Width='32' Height='32'/></Border>"
              u"<StackPanel Grid.Column='1' Margin='0,6,6,6'>",
              id.GetString(), id.GetString(), nWidth, id.GetString(), kButtonDelegate, IconSource(module).GetString());
  return card + CardTexts(item, module) + CardAction(item, module) + u"</StackPanel></Grid></Border>";
}

// The name, the preset line, the description and the about block.
CString CRKIEUIModuleWnd::CardTexts(const CRKIEManager::SViewItem& item, const CRKImportExport& module) const {
  const CRKImportExport::SInfo& info = module.Info();
  const CString id = ModuleWndPageEscape(item.id);
  const CString text = ModuleWndPageHtml(m_crText);
  CString out;
  out.Format(u"<TextBlock FontWeight='Bold' FontSize='%s' Foreground='%s' TextWrapping='Wrap' "
             u"TextTrimming='CharacterEllipsis'>%s</TextBlock>",
             m_strFontLarge.GetString(), text.GetString(), ModuleWndPageEscape(info.name).GetString());
  CString part;
  if (!item.preset.IsEmpty()) {
    part.Format(u"<Border Name='preset.%s' Background='%s' Margin='0,2,0,2'><StackPanel Orientation='Horizontal'>"
                u"<Image Source='%u' Width='32' Height='32'/><TextBlock Name='presetname.%s' FontSize='%s' "
                u"Foreground='%s' VerticalAlignment='Center' Margin='4,0,0,0'>%s</TextBlock></StackPanel></Border>",
                id.GetString(), ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 16)).GetString(), kModuleWndPagePresetIcon,
                id.GetString(), m_strFontMedium.GetString(), ModuleWndPageHtml(m_crPreset).GetString(),
                ModuleWndPageEscape(item.preset).GetString());
    out += part;
    return out;
  }
  if (GetOption(eOptShowDescription)) {
    part.Format(u"<TextBlock Name='desc.%s' FontSize='%s' Foreground='%s' TextWrapping='Wrap'>%s</TextBlock>",
                id.GetString(), m_strFontSmall.GetString(), text.GetString(), ModuleWndPageEscape(info.description).GetString());
    out += part;
  }
  if (GetOption(eOptShowAbout)) {
    part.Format(u"<Border Name='about.%s' Background='%s' Padding='4' Margin='0,4,0,0'><StackPanel>"
                u"<TextBlock Name='version.%s' FontSize='%s' Foreground='%s' TextWrapping='Wrap'>%s</TextBlock>"
                u"<TextBlock FontSize='%s' Foreground='%s' TextWrapping='Wrap'>%s</TextBlock>"
                u"<TextBlock FontSize='%s' Foreground='%s' TextWrapping='Wrap'>%s</TextBlock>"
                u"<TextBlock Name='url.%s' FontSize='%s'><Hyperlink Tag='%s' Click='%s'>%s</Hyperlink></TextBlock>"
                u"</StackPanel></Border>",
                id.GetString(), ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 8)).GetString(), id.GetString(), m_strFontSmall.GetString(),
                text.GetString(), ModuleWndPageEscape(info.version).GetString(), m_strFontSmall.GetString(), text.GetString(),
                ModuleWndPageEscape(info.vendor).GetString(), m_strFontSmall.GetString(), text.GetString(),
                ModuleWndPageEscape(info.copyright).GetString(), id.GetString(), m_strFontMedium.GetString(),
                ModuleWndPageEscape(info.id).GetString(), kHyperlinkDelegate,
                ModuleWndPageEscape(info.url).GetString());
    out += part;
  }
  return out;
}

// The Run button of a module that takes no drops (or asks for the button),
// else the drop zone of its own card; a preset card of a drop target shows neither.
CString CRKIEUIModuleWnd::CardAction(const CRKIEManager::SViewItem& item, const CRKImportExport& module) const {
  const CRKImportExport::SInfo& info = module.Info();
  const CString id = ModuleWndPageEscape(item.id);
  CString out;
  if (!ModuleWndPageIsDropTarget(info.flags)) {
    out.Format(u"<Button Name='run.%s' Tag='%s' Width='%d' Height='%d' HorizontalAlignment='Left' Margin='0,6,0,0' "
               u"FontSize='%s' MouseLeftButtonDown='%s'>%s</Button>",
               id.GetString(), ModuleWndPageEscape(info.id).GetString(), m_nButtonWidth, m_nButtonHeight,
               m_strFontLarge.GetString(), kButtonDelegate,
               ModuleWndPageEscape(ModuleWndPageString(u"VXR_IMPEXP_MODULEWND_BTN_RUN")).GetString());
  } else if (item.preset.IsEmpty()) {
    out.Format(u"<Border Name='drop.%s' BorderThickness='1' BorderBrush='%s' Padding='6' Margin='0,6,0,0'>"
               u"<TextBlock Name='hint.%s' FontWeight='Bold' FontSize='%s' Foreground='%s' TextWrapping='Wrap'>%s"
               u"</TextBlock></Border>",
               id.GetString(), ModuleWndPageHtml(ModuleWndPagePM::LightenColor(m_crBack, 25)).GetString(), id.GetString(), m_strFontMedium.GetString(),
               ModuleWndPageHtml(ModuleWndPagePM::DarkenColor(m_crText, 32)).GetString(),
               ModuleWndPageEscape(ModuleWndPageString(ModuleWndPageHint(info.flags))).GetString());
  }
  return out;
}

// The icon file (a path, or a name in the plug-in folder) when it exists,
// else the module's icon id, else the export or the general icon.
CString CRKIEUIModuleWnd::IconSource(const CRKImportExport& module) const {
  const CRKImportExport::SInfo& info = module.Info();
  if (!info.iconFile.IsEmpty()) {
    CString path = info.iconFile;
    if (path.Find(u'\\') < 0) {
      COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      CString folder = app ? app->GetPlugInFolder() : CString();
      if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\') folder += u'\\';
      path = folder + path;
    }
    if (VXFileSystem::FileExistsStatic(path)) return ModuleWndPageEscape(u"file://" + path);
  }
  LONG icon = info.icon;
  if (icon < 0) icon = (info.flags & 0x2) ? kModuleWndPageExportIcon : kModuleWndPageOtherIcon;
  CString number;
  number.Format(u"%ld", icon);
  return number;
}
