// CFilterContainerFormView and its controls: creation in the panel, the
// template's size, the container's colours and the check list's drawing
// (see FilterContainerFormView.h).
#include "src/app/filterpanel/FilterContainerFormView.h"

#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/panes/RKFCButton.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/AfxView.h"
#include "ui/WinUser.h"

namespace {

// Places a dialog-template form inside its panel and dresses it and its controls in the
// container's colours. Colours are looked up at each use: a control asks its parent form, the form
// asks its panel's container, and a default palette serves when a link of that chain is absent.
// The setup methods give image buttons their picture, help and colours, and do nothing for a
// button that has no window yet. The form lives as long as its window, so it must be allocated
// with new.
constexpr DWORD kFilterFormStyle = WS_CHILD | WS_VISIBLE;
constexpr COLORREF kFilterFormNoColor = COLORREF(0xFFFFFFFF);
constexpr UINT kFilterFormItemFormat = DT_SINGLELINE | DT_NOPREFIX;

// One shared instance, so the reference stays valid after the call. Its PanelBrush is null, as no
// container has made a brush for it.
const SFilterContainerPalette& FilterFormDefaultPalette() {
  static const SFilterContainerPalette palette;
  return palette;
}

const SFilterContainerPalette& FilterFormPaletteOf(const CWnd* window) {
  // The cast yields null for a parent of another kind, so a control placed elsewhere is drawn in
  // the default colours.
  const auto* form = window ? dynamic_cast<const CFilterContainerFormView*>(window) : nullptr;
  return form ? form->Palette() : FilterFormDefaultPalette();
}

constexpr LONG kFilterFormButtonStrip = 10, kFilterFormResetStrip = 11;
constexpr int kFilterFormFilterResetCell = 1, kFilterFormFindPrevCell = 6, kFilterFormFindNextCell = 7, kFilterFormMenuCell = 8;
constexpr short kFilterFormButtonPaler = -25;
constexpr int kFilterFormButtonMargin = 8;

// One square cell of a strip as wide as it is high; false when either is missing.
bool FilterFormButtonImage(LONG strip, int cell, bool paler, VXPIP& image) {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* source = nullptr;
  if (!resources || !resources->GetBitmap(strip, source) || !source || source->Height() <= 0) return false;
  // With a strip 16 pixels high the cells are 16 by 16, and cell 6 starts 96 pixels from the left.
  if (!source->GetSlice(cell, source->Height(), image)) return false;
  if (paler) image.AdjustHSV(0, kFilterFormButtonPaler, 0);
  return true;
}

}  // namespace

COLORREF CFilterContainerFormView::CFCFVButton::GetButtonTextColor() {
  const CWnd* form = GetParent();
  const SFilterContainerPalette& palette = FilterFormPaletteOf(form);
  // The form's enabled state decides here, not the button's own, so all such buttons of a form
  // change colour together.
  const COLORREF text = form && form->IsWindowEnabled() ? palette.Text : palette.DisabledText;
  return text == kFilterFormNoColor ? CXTPButton::GetButtonTextColor() : text;
}

COLORREF CFilterContainerFormView::CFCFVButton::GetButtonBackColor() { return FilterFormPaletteOf(GetParent()).PanelBack; }

const SFilterContainerPalette& CFilterContainerFormView::CFCFVCheckListBox::Palette() const {
  return FilterFormPaletteOf(GetParent());
}

COLORREF CFilterContainerFormView::CFCFVCheckListBox::GetBackColor() { return Palette().PanelBack; }

// A disabled entry stays in the disabled colour even when it is selected.
COLORREF CFilterContainerFormView::CFCFVCheckListBox::GetItemTextColor(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const SFilterContainerPalette& palette = Palette();
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  // The whole list being disabled counts as much as the single entry; both are tested before the
  // selection.
  if (!IsWindowEnabled() || !IsEnabled(index)) return palette.DisabledText;
  return (lpDrawItemStruct->itemState & ODS_SELECTED) ? palette.SelectedText : palette.Text;
}

bool CFilterContainerFormView::CFCFVCheckListBox::IsItemBold(LPDRAWITEMSTRUCT) { return false; }

void CFilterContainerFormView::CFCFVCheckListBox::GetItemText(LPDRAWITEMSTRUCT lpDrawItemStruct, CString& text) {
  GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
}

void CFilterContainerFormView::CFCFVCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const SFilterContainerPalette& palette = Palette();
  CDC itemDC;
  // The DC belongs to the caller. The Detach at the end keeps the destructor of itemDC from
  // deleting it, so a return added in between would have to detach too.
  itemDC.Attach(lpDrawItemStruct->hDC);
  CDC* dc = &itemDC;
  CRect work = lpDrawItemStruct->rcItem;
  work.left += 2;
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  // An empty list can ask for its focus to be drawn with item number -1; there is then no entry to
  // fill or to read text from, and only the focus step below applies.
  if (index >= 0 && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    COLORREF back = GetBackColor();
    // In a disabled list the selected entry gets the plain panel colour, so no selection shows.
    if (lpDrawItemStruct->itemState & ODS_SELECTED) back = IsWindowEnabled() ? palette.SelectionBack : palette.PanelBack;
    dc->FillSolidRect(&work, back);
    const int previous = ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
    DrawItemContent(lpDrawItemStruct, dc, work, back);
    ::SetBkMode(dc->GetSafeHdc(), previous);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. That is
  // why gaining and losing the focus take the same path, with no test of the focus state.
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) dc->DrawFocusRect(&work);
  itemDC.Detach();
}

void CFilterContainerFormView::CFCFVCheckListBox::DrawItemContent(LPDRAWITEMSTRUCT lpDrawItemStruct, CDC* dc,
                                                                 const CRect& work, COLORREF) {
  CString text;
  GetItemText(lpDrawItemStruct, text);
  CRect textRect = work;
  // Together with the 2 pixels DrawItem takes off, the text starts 4 pixels from the entry's left
  // edge.
  textRect.left += 2;
  CRKPaintManager::Instance().DrawTextW(
      dc, IsItemBold(lpDrawItemStruct) ? CRKPaintManager::FontBold : CRKPaintManager::FontNormal, textRect, text,
      GetItemTextColor(lpDrawItemStruct), kFilterFormItemFormat);
}

BEGIN_MESSAGE_MAP(CFilterContainerFormView, VXRMFormView)
ON_WM_MOUSEACTIVATE()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFilterContainerFormView::CFilterContainerFormView(UINT templateId, const CString& dialogId,
                                                   CFilterContainerPanel* panel)
    : VXRMFormView(templateId, CRKResManager::Instance(), dialogId), m_templateId(templateId), m_panel(panel) {}

CFilterContainerFormView::~CFilterContainerFormView() = default;

bool CFilterContainerFormView::CreateForm(CFilterContainerPanel* panel) {
  // Set before Create because messages sent during creation may already ask for the palette, which
  // is found through m_panel.
  m_panel = panel;
  // The empty rectangle is a placeholder: the panel's RecalcLayout gives the form its place and
  // size.
  return Create(nullptr, nullptr, kFilterFormStyle, CRect(0, 0, 0, 0), panel, m_templateId) != FALSE;
}

CSize CFilterContainerFormView::GetTemplateSize() {
  CDialogTemplate dialogTemplate;
  SIZE size{0, 0};
  // Reads the template itself and not the window, so the panel can ask for the size before the
  // form is created.
  if (!dialogTemplate.Load(MAKEINTRESOURCEW(m_templateId))) return CSize(0, 0);
  dialogTemplate.GetSizeInPixels(&size);
  return CSize(size.cx, size.cy);
}

const SFilterContainerPalette& CFilterContainerFormView::Palette() const {
  CFilterContainerBase* container = m_panel ? m_panel->GetContainer() : nullptr;
  return container ? container->GetPalette() : FilterFormDefaultPalette();
}

void CFilterContainerFormView::SetupResetButton(CRKFCButton& button) {
  if (!button.GetSafeHwnd()) return;
  const bool pictured = FilterFormButtonImage(kFilterFormResetStrip, 0, false, button.m_Image);
  AddControlHelp(button.GetDlgCtrlID(), u"#l_btn_reset");
  CRKFCButton::SStyle style{Palette().PanelBack};
  button.SetColors(&style);
  if (!pictured) return;
  CRect place;
  // The place is taken in screen coordinates and turned into the form's, which MoveWindow expects
  // for a child.
  button.GetWindowRect(&place);
  ScreenToClient(&place);
  const int width = button.m_Image.Width() + kFilterFormButtonMargin;
  const int height = button.m_Image.Height() + kFilterFormButtonMargin;
  // The right edge stays fixed while the width changes: a picture 16 wide gives a button of 24, so
  // with its right edge at 200 it starts at 176.
  button.MoveWindow(place.right - width, place.top, width, height);
}

void CFilterContainerFormView::SetupFindButton(CRKFCButton& button, bool previous) {
  if (!button.GetSafeHwnd()) return;
  // The result is not needed: without a picture the button still gets its help and colours.
  FilterFormButtonImage(kFilterFormButtonStrip, previous ? kFilterFormFindPrevCell : kFilterFormFindNextCell, true,
                        button.m_Image);
  AddControlHelp(button.GetDlgCtrlID(), previous ? u"#l_btn_find_prev" : u"#l_btn_find_next");
  CRKFCButton::SStyle style{Palette().PanelBack};
  button.SetColors(&style);
}

void CFilterContainerFormView::SetupMenuButton(CRKFCButton& button) {
  if (!button.GetSafeHwnd()) return;
  FilterFormButtonImage(kFilterFormButtonStrip, kFilterFormMenuCell, true, button.m_Image);
  AddControlHelp(button.GetDlgCtrlID(), u"#l_btn_menu");
  CRKFCButton::SStyle style{Palette().PanelBack};
  button.SetColors(&style);
}

void CFilterContainerFormView::SetupFilterResetButton(CRKFCButton& button) {
  if (!button.GetSafeHwnd()) return;
  FilterFormButtonImage(kFilterFormButtonStrip, kFilterFormFilterResetCell, true, button.m_Image);
  AddControlHelp(button.GetDlgCtrlID(), u"#l_btn_filter_reset");
  CRKFCButton::SStyle style{Palette().PanelBack};
  button.SetColors(&style);
}

// Not the view's activation: a form in a panel is never the frame's active view.
int CFilterContainerFormView::OnMouseActivate(CWnd*, UINT, UINT) {
  // Default hands the current message with its own parameters to the window procedure, which is
  // why the arguments go unused; the view class's handler would activate the form.
  return static_cast<int>(Default());
}

void CFilterContainerFormView::OnDestroy() {
  // The nearest parent frame and the application's main window can be two different frames, so
  // both are cleared, and before the base handler runs.
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(nullptr);
  if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) main->SetActiveView(nullptr);
  VXRMFormView::OnDestroy();
}

HBRUSH CFilterContainerFormView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Called for its side effects only; the colours and the brush it chooses are replaced below.
  VXRMFormView::OnCtlColor(pDC, pWnd, nCtlColor);
  const SFilterContainerPalette& palette = Palette();
  // The panel's window decides between normal and disabled text, so a form in a disabled panel
  // looks disabled even if its own window is not.
  const bool enabled = m_panel && m_panel->GetSafeHwnd() && m_panel->IsWindowEnabled();
  pDC->SetTextColor(enabled ? palette.Text : palette.DisabledText);
  pDC->SetBkColor(palette.PanelBack);
  // Static text lets the panel's brush show through; other controls keep their background mode and
  // draw text on PanelBack.
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  return palette.PanelBrush;
}

// As views do: the form goes with its window.
void CFilterContainerFormView::PostNcDestroy() { delete this; }
