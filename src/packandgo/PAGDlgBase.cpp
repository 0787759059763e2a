// CPAGDlgBase: the resource manager, the header control and its markup, the
// tool tips and the creation of a page as a child dialog.
#include "src/packandgo/PAGDlgBase.h"

#include <optional>
#include <string>
#include <vector>

#include "base/VXXML.h"
#include "src/packandgo/OrvidaApp.h"
#include "src/packandgo/PAGResManager.h"
#include "sq/VXSettingsStore.h"
#include "ui/DialogTemplate.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace {

// \t stands for a tab in the template; both cells name row 1 of a grid of one row.
constexpr const char16_t* kPAGDlgBaseHeaderTemplate =
    u"<Border Padding='4,4,4,4' Background='#fefefe'><Grid VerticalAlignment='Center' HorizontalAlignment='Left'>"
    u"\t<Grid.ColumnDefinitions>\t\t<ColumnDefinition Width='Auto'/>\t\t<ColumnDefinition Width='*'/>"
    u"\t</Grid.ColumnDefinitions>\t<Grid.RowDefinitions>\t\t<RowDefinition Height='Auto'/>\t</Grid.RowDefinitions>"
    u"<Border Grid.Column='0' Grid.Row='1' Padding='8,4,4,4'>\t<Image Source='{img}'/></Border>"
    u"<Border Grid.Column='1' Grid.Row='1' Padding='4,4,4,4'>\t<TextBlock TextWrapping='Wrap'>{text}</TextBlock>"
    u"</Border></Grid></Border>";

HGLOBAL PAGDlgBaseTemplateBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* at = block ? ::GlobalLock(block) : nullptr;
  if (!at) {
    ::GlobalFree(block);
    return nullptr;
  }
  std::memcpy(at, bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  return block;
}

}  // namespace

CPAGDlgBase::CPAGDlgBase(UINT nTemplateID, const CString& strResManagerID, CWnd* pParent)
    : VXRMDialog(nTemplateID, CPAGResManager::Instance(), strResManagerID, pParent) {
  m_wndHeader.SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
}

CPAGDlgBase::~CPAGDlgBase() = default;

BOOL CPAGDlgBase::OnInitDialog() {
  VXRMDialog::OnInitDialog();
  m_wndToolTip.SetMargins(CSize(kToolTipMargin, kToolTipMargin));
  m_wndToolTip.SetTipColors(kToolTipBack, kToolTipText, FALSE);
  return TRUE;
}

BOOL CPAGDlgBase::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  size_t size = 0;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, MAKEINTRESOURCEW(nIDTemplate), &size, nullptr);
  plat::ui::DialogTemplateContents contents;
  if (!bytes || !plat::ui::ReadDialogTemplate(bytes, size, &contents)) return FALSE;
  contents.style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME);
  contents.style |= WS_CHILD | DS_CONTROL;
  contents.exStyle |= WS_EX_CONTROLPARENT;
  // The page sizes with its dialog, whose own grip is the one to drag.
  SetFlag(xtpResizeNoSizeIcon);
  HGLOBAL block = PAGDlgBaseTemplateBlock(plat::ui::WriteDialogTemplate(contents));
  const auto free = plat::MakeScopeExit([&] { ::GlobalFree(block); });
  return block && CreateIndirect(block, pParentWnd);
}

CString CPAGDlgBase::BuildHeaderMarkup(const CString& strText, const CString& strIcon) {
  CString folder;
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetResourceFolder();
  return BuildHeaderMarkup(strText, strIcon, folder);
}

CString CPAGDlgBase::BuildHeaderMarkup(const CString& strText, const CString& strIcon, const CString& strResourceFolder) {
  CString source;
  source.Format(u"file://%sbitmaps\\%s", VXXML::EscapeString(strResourceFolder).GetString(),
                VXXML::EscapeString(strIcon).GetString());
  CString markup(kPAGDlgBaseHeaderTemplate);
  markup.Replace(u"{img}", source);
  markup.Replace(u"{text}", strText);
  return markup;
}

CString CPAGDlgBase::LastPackage() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store == nullptr || !store->IsOpen()) return CString();
  return store->GetStringUM(kLastPackageKey, u"");
}

CString CPAGDlgBase::BaseText(const char16_t* key) {
  VXRMDialogData data;
  CString text;
  if (CPAGResManager::Instance()->DialogLoad(u"VXRMDLG_APP_BASE", data)) data.GetTextData(key, text);
  return text;
}

CString CPAGDlgBase::PageText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

void CPAGDlgBase::ShowHeader() {
  if (!m_wndHeader.GetSafeHwnd()) m_wndHeader.SubclassDlgItem(kHeaderControl, this);
  m_wndHeader.SetMarkup(BuildHeaderMarkup(PageText(u"header.text"), PageText(u"header.icon")));
}

CString CPAGDlgBase::ShownPath(const CString& windowsPath) {
  if (windowsPath.IsEmpty()) return windowsPath;
  return CString(plat::DisplayPath(windowsPath.view()).c_str());
}

CString CPAGDlgBase::TypedPath(const CString& typed) {
  const std::optional<std::u16string> windows = plat::PathFromUser(typed.view());
  return windows ? CString(windows->c_str()) : typed;
}
