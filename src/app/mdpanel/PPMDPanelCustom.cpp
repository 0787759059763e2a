// The layout editor's custom panel page (see PPMDPanelCustom.h).
#include "src/app/mdpanel/PPMDPanelCustom.h"

#include <algorithm>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMDialogData.h"
#include "resources/VXResManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Edits a panel made of metadata tags: the list gives the tags and their order, and the fields
// below it show the details of one control at a time. SetPanelData fills m_workingCopy, edits go
// into that copy, and GetPanelData puts its controls in list order and returns it. m_currentTag
// names the control whose details the fields hold, with 0 for none. The fields must therefore be
// stored with StoreControlDetails before m_currentTag changes or another control is loaded.
constexpr LCID kCustomPageLocale = 0x400;
// LB_SETHORIZONTALEXTENT.
constexpr UINT kCustomPageSetHorizontalExtent = 0x0194;

// The check boxes and the control flag each one switches.
constexpr std::pair<int, DWORD> kCustomPageFlagBoxes[] = {
    {CPPMDPanelCustom::kIDHideIfEmpty, SControlDef::eFlagHideEmpty},
    {CPPMDPanelCustom::kIDRaw, SControlDef::eFlagRawValues},
    {CPPMDPanelCustom::kIDNumberFormat, SControlDef::eFlagFormatNumbers},
    {CPPMDPanelCustom::kIDFullWidth, SControlDef::eFlagLabelAbove},
    {CPPMDPanelCustom::kIDVScroll, SControlDef::eFlagVScroll},
    {CPPMDPanelCustom::kIDFitToContent, SControlDef::eFlagMultiLine},
    {CPPMDPanelCustom::kIDTextColourOn, SControlDef::eFlagTextColor},
    {CPPMDPanelCustom::kIDBackColourOn, SControlDef::eFlagBackColor},
    {CPPMDPanelCustom::kIDHighlightTextColourOn, SControlDef::eFlagHighlightText},
    {CPPMDPanelCustom::kIDHighlightBackColourOn, SControlDef::eFlagHighlightBack},
};

COrvidaApp* CustomPageApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A bound as typed: digits with an optional sign and the locale's grouping
// marks. The locale's parser takes any text (a word is 0), so a bound that
// is no number would otherwise be set.
bool CustomPageLooksNumeric(const CString& text) {
  // At least one digit is required, so "-" alone fails. "-1,234" passes, while "12a" and "1-2"
  // fail, since a sign counts only as the first character.
  bool digit = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (!((c == u'-' || c == u'+') && i == 0) && c != u',' && c != u'.' && c != u'\'' && c != u' ' &&
               c != u'\u00A0' && c != u'\u202F') {
      return false;
    }
  }
  return digit;
}

bool CustomPageParseBound(const CString& typed, __int64& value) {
  CString text = typed;
  // Trimming comes before the check because a sign is accepted only at index 0; " -5" would
  // otherwise be refused.
  text.Trim();
  if (text.IsEmpty() || !CustomPageLooksNumeric(text)) return false;
  // LoadControlDetails formats the bounds with this same locale, so the grouping marks the page
  // writes are those it reads back.
  return VXNLS::Instance().ParseNumber(text, value, kCustomPageLocale);
}

// Selects the first row whose item data matches. Without a match the selection is left alone,
// which after ResetControlDetails means the first row.
void CustomPageSelectByData(CWnd& page, int id, int data) {
  HWND combo = ::GetDlgItem(page.m_hWnd, id);
  if (!combo) return;
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)) == data) {
      ::SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
}

// Returns 0 for a missing combo and for one without a selection; StoreConditions takes 0 to mean
// that the condition is not used.
int CustomPageSelectedData(CWnd& page, int id) {
  HWND combo = ::GetDlgItem(page.m_hWnd, id);
  if (!combo) return 0;
  const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return selected < 0 ? 0 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(selected), 0));
}

bool CustomPageChecked(CWnd& page, int id) { return ::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED; }

}  // namespace

// ---- the list and the condition fields

LRESULT CPPMDPanelCustom::CLBTags::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // These keys call the page's handlers directly, without regard to whether the buttons are
  // enabled, so each handler checks the selection itself. Returning 0 keeps the list box from also
  // acting on the key, which for Ctrl+Up would move the selection a second time.
  if (message == WM_KEYDOWN && m_page) {
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (control && wParam == VK_UP) {
      m_page->OnMoveTagUp();
      return 0;
    }
    if (control && wParam == VK_DOWN) {
      m_page->OnMoveTagDown();
      return 0;
    }
    if (wParam == VK_DELETE) {
      m_page->OnRemoveTag();
      return 0;
    }
  }
  return CMarkupListCtrl::WindowProc(message, wParam, lParam);
}

void CPPMDPanelCustom::CConditionTagEdit::OnBrowse() {
  // The browse button is reported to the page as a WM_COMMAND carrying this field's control ID.
  // The ON_CONTROL entries of the message map use that ID to pick the condition row.
  if (CWnd* page = GetParent())
    page->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kBrowseNotify), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- the page

BEGIN_MESSAGE_MAP(CPPMDPanelCustom, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanelCustom::kIDAdd, OnAddTags)
ON_BN_CLICKED(CPPMDPanelCustom::kIDRemove, OnRemoveTag)
ON_BN_CLICKED(CPPMDPanelCustom::kIDUp, OnMoveTagUp)
ON_BN_DOUBLECLICKED(CPPMDPanelCustom::kIDUp, OnMoveTagUp)
ON_BN_CLICKED(CPPMDPanelCustom::kIDDown, OnMoveTagDown)
ON_BN_DOUBLECLICKED(CPPMDPanelCustom::kIDDown, OnMoveTagDown)
ON_LBN_SELCHANGE(CPPMDPanelCustom::kIDTags, OnTagSelChange)
ON_BN_CLICKED(CPPMDPanelCustom::kIDFitToContent, OnFitToContent)
ON_BN_CLICKED(CPPMDPanelCustom::kIDHighlightNone, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDHighlightNumber, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDHighlightText, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDTextColourOn, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDBackColourOn, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDHighlightTextColourOn, OnHighlightChanged)
ON_BN_CLICKED(CPPMDPanelCustom::kIDHighlightBackColourOn, OnHighlightChanged)
ON_CONTROL(CPPMDPanelCustom::kBrowseNotify, 1082, OnBrowseCondition0)
ON_CONTROL(CPPMDPanelCustom::kBrowseNotify, 1085, OnBrowseCondition1)
ON_CONTROL(CPPMDPanelCustom::kBrowseNotify, 1090, OnBrowseCondition2)
ON_UPDATE_COMMAND_UI(CPPMDPanelCustom::kIDRemove, OnUpdateRemove)
ON_UPDATE_COMMAND_UI(CPPMDPanelCustom::kIDUp, OnUpdateUp)
ON_UPDATE_COMMAND_UI(CPPMDPanelCustom::kIDDown, OnUpdateDown)
END_MESSAGE_MAP()

CPPMDPanelCustom::CPPMDPanelCustom(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_CUSTOM"), m_wndTags(this) {}

CPPMDPanelCustom::~CPPMDPanelCustom() = default;

LONG CPPMDPanelCustom::TagImage(UINT category) { return CDlgMetabaseTagSelector::ListIcon(category); }

// The store of the node's layout comes first, then the engine's. The result is null without an
// application or engine; tag names and keys then stay empty, but the rows are still made.
VXMetabase* CPPMDPanelCustom::Store() const {
  if (m_pNode && m_pNode->layout && m_pNode->layout->m_pMetabase) return m_pNode->layout->m_pMetabase;
  COrvidaApp* app = CustomPageApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine ? &engine->Metabase() : nullptr;
}

BOOL CPPMDPanelCustom::OnInitDialog() {
  CPPMDPanelBase::OnInitDialog();
  // The list must be subclassed before it is used: the methods that read it test its window
  // handle, and its key handling starts here.
  m_wndTags.SubclassDlgItem(kIDTags, this);
  for (int id : {1080, 1079, 1081, int(kIDTags), int(kIDCaption)})
    SetResize(id, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  for (int id : {int(kIDAdd), int(kIDRemove), int(kIDUp), int(kIDDown)})
    SetResize(id, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  // Gives the rows a scrollable width of 1000 pixels, so that long tag names can be reached by
  // scrolling sideways.
  m_wndTags.SendMessage(kCustomPageSetHorizontalExtent, 1000, 0);
  if (m_wndHeightSpin.SubclassDlgItem(kIDHeightSpin, this)) {
    // A single entry with increment 1 from second 0 keeps the step at one line however long the
    // arrow is held.
    UDACCEL step = {0, 1};
    m_wndHeightSpin.SetAccel(1, &step);
    m_wndHeightSpin.SetRange32(kMinHeight, kMaxHeight);
  }
  const struct {
    CXTPColorPicker* picker;
    int id;
    int sysColour;
  } pickers[] = {{&m_wndTextColour, kIDTextColour, COLOR_WINDOWTEXT},
                 {&m_wndBackColour, kIDBackColour, COLOR_WINDOW},
                 {&m_wndHighlightTextColour, kIDHighlightTextColour, COLOR_WINDOWTEXT},
                 {&m_wndHighlightBackColour, kIDHighlightBackColour, COLOR_WINDOW}};
  for (const auto& p : pickers) {
    // A picker whose control cannot be subclassed has no window; the load and store methods test
    // m_hWnd and leave its colour alone.
    if (!p.picker->SubclassDlgItem(p.id, this)) continue;
    if (p.id == kIDTextColour || p.id == kIDBackColour) p.picker->ModifyCPStyle(0, kPickerStyle);
    p.picker->SetColor(GetSysColor(p.sysColour));
  }
  SetButtonPictures();
  CheckDlgButton(kIDHighlightNone, BST_CHECKED);
  for (int id : {int(kIDRuleOperator), kConditionIDs[0].op, kConditionIDs[1].op, kConditionIDs[2].op})
    FillCombo(this, id, u"IDC_COMBO_TAG_TEXTCOMPTYPE");
  for (int row = 0; row < 3; ++row)
    if (m_wndConditionTags[row].SubclassDlgItem(kConditionIDs[row].tag, this))
      m_wndConditionTags[row].CreateBrowseButton(kBrowseStyle);
  for (int row = 1; row < 3; ++row) CheckDlgButton(kConditionIDs[row].andRadio, BST_CHECKED);
  // Needs the combos filled and the spin and pickers subclassed: it selects the first row only in
  // combos that have rows and skips controls without a window.
  ResetControlDetails();
  return TRUE;
}

void CPPMDPanelCustom::SetButtonPictures() {
  const std::pair<int, const char16_t*> buttons[] = {
      {kIDAdd, u"#l_btn_add"}, {kIDRemove, u"#l_btn_del"}, {kIDUp, u"#l_btn_up"}, {kIDDown, u"#l_btn_down"}};
  VXResManager* resources = GetResManager();
  VXPIP* strip = nullptr;
  const bool haveStrip = resources && resources->GetBitmap(kButtonBitmap, strip) && strip;
  for (int slice = 0; slice < 4; ++slice) {
    const auto& [id, text] = buttons[slice];
    // The text is set before the picture is attempted, so a button whose slice cannot be had still
    // carries its label.
    SetControl(text, m_hWnd, id);
    const HWND button = ::GetDlgItem(m_hWnd, id);
    VXPIP picture;
    CBitmap bitmap;
    // A strip without an item width is cut into squares: one 16 pixels high gives slices 16 wide,
    // and slice 2 is then the up button's picture. The order of the buttons array must follow the
    // order of the slices.
    const int width = haveStrip && strip->ItemWidth() > 0 ? strip->ItemWidth() : (haveStrip ? strip->Height() : 0);
    if (!button || !haveStrip || !strip->GetSlice(slice, width, picture) || !picture.GetBitmap(bitmap, nullptr, 32))
      continue;
    auto kept = std::make_unique<CBitmap>();
    // Detach moves the handle out of the local CBitmap, whose destructor would otherwise delete
    // the picture just made.
    kept->Attach(bitmap.Detach());
    ::SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HBITMAP>(*kept)));
    // A button does not take ownership of an image set with BM_SETIMAGE, so the page has to hold
    // the bitmap for as long as the button may draw it.
    m_buttonBitmaps.push_back(std::move(kept));
  }
}

bool CPPMDPanelCustom::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  // Reset before any control is filled, because the fields still hold the previous panel's details
  // and must not be stored into a control of the new one that has the same tag.
  m_currentTag = 0;
  // Without a window or a panel the base class has remembered the node, and the controls and the
  // working copy stay as they are.
  if (!m_hWnd || !pPanel) return true;
  LoadShowModeControls(*pPanel);
  // The whole panel is copied, including what the page does not show, since GetPanelData later
  // returns this copy in full.
  m_workingCopy = *pPanel;
  SetDlgItemTextW(kIDCaption, pPanel->strCaption);
  FillTagList(true);
  ResetControlDetails();
  if (m_wndTags.GetCount() > 0) {
    // Selecting a row from code sends no LBN_SELCHANGE, so the current tag and its details are set
    // here by hand.
    m_currentTag = SelectedTag();
    LoadControlDetails(m_currentTag);
  }
  UpdateEnabling();
  return true;
}

bool CPPMDPanelCustom::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  // Before the window exists there is nothing to read, and the caller's panel goes back unchanged.
  if (!m_hWnd) return true;
  // Stores the fields of the current control and reloads those of the selected one. With no
  // selection it returns at once, and the store near the end covers a tag that is still current.
  OnTagSelChange();
  StoreShowModeControls(m_workingCopy);
  // The controls in the list's order; the list holds each tag once.
  std::vector<SControlDef> ordered;
  for (UINT tag : ListedTags())
    if (const SControlDef* control = FindControl(tag)) ordered.push_back(*control);
  // Replacing the vector invalidates pointers from earlier FindControl calls; the later
  // StoreControlDetails looks its control up again.
  m_workingCopy.controls = std::move(ordered);
  CString caption;
  GetDlgItemTextW(kIDCaption, caption);
  caption.Trim();
  // A caption left blank, or holding only spaces, falls back to the one the panel came with.
  if (caption.IsEmpty() && m_pPanelCopy) caption = m_pPanelCopy->strCaption;
  m_workingCopy.strCaption = caption;
  if (m_currentTag) StoreControlDetails(m_currentTag);
  panel = m_workingCopy;
  return true;
}

// ---- the list

std::vector<UINT> CPPMDPanelCustom::ListedTags() const {
  // The tags in row order. Each row's item data points to a markup item that carries the tag in
  // nValue2.
  std::vector<UINT> tags;
  if (!m_wndTags.m_hWnd) return tags;
  for (int i = 0; i < m_wndTags.GetCount(); ++i)
    if (const auto* item = reinterpret_cast<const SMarkupItem*>(m_wndTags.GetItemData(i)))
      tags.push_back(static_cast<UINT>(item->nValue2));
  return tags;
}

// Returns 0 when no row is selected, the same value that m_currentTag uses for no control.
UINT CPPMDPanelCustom::SelectedTag() const {
  const int selected = m_wndTags.m_hWnd ? m_wndTags.GetCurSel() : -1;
  const auto* item = selected >= 0 ? reinterpret_cast<const SMarkupItem*>(m_wndTags.GetItemData(selected)) : nullptr;
  return item ? static_cast<UINT>(item->nValue2) : 0;
}

void CPPMDPanelCustom::SelectTag(UINT tag) {
  const std::vector<UINT> tags = ListedTags();
  const auto found = std::find(tags.begin(), tags.end(), tag);
  // A position in ListedTags is used as a row number; a tag that is not listed clears the
  // selection.
  m_wndTags.SetCurSel(found == tags.end() ? -1 : static_cast<int>(found - tags.begin()));
}

void CPPMDPanelCustom::AddTagListItem(UINT tag, const CString& name, LONG image) {
  // The same item as the tag selector's lists show.
  SMarkupItem* item = MarkupItemCreate(&m_wndTags, CDlgMBTagSelListWnd::ItemMarkup(name, image));
  item->nValue2 = static_cast<LONG>(tag);
  // Both list box error codes are negative. No row refers to the item after a failure, so its
  // markup element and the item itself are released here.
  if (m_wndTags.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)) < 0) {
    XTPMarkupReleaseElement(item->pElement);
    delete item;
  }
}

// Rebuilds the rows from m_workingCopy.controls and selects one, but neither changes m_currentTag
// nor loads details; the callers do that afterwards.
void CPPMDPanelCustom::FillTagList(bool keepSelection) {
  if (!m_wndTags.m_hWnd) return;
  // Read before ResetContent, which removes the rows the selection is read from.
  const UINT kept = SelectedTag();
  // Redrawing is off while the rows are rebuilt; it has to be turned on again at the end, and the
  // Invalidate there paints the result once.
  m_wndTags.SendMessage(WM_SETREDRAW, FALSE);
  m_wndTags.ResetContent();
  VXMetabase* store = Store();
  for (const SControlDef& control : m_workingCopy.controls) {
    CString name;
    LONG image = 200;
    if (store) {
      // The second format is tried only when the store cannot give a name in the first.
      if (!store->GetFormattedTagName(control.nTagID, kListFormat, name))
        store->GetFormattedTagName(control.nTagID, kListFallbackFormat, name);
      VXMetabase::STag tag;
      // A tag the store no longer knows still gets its row, with the plain icon.
      if (store->GetTag(control.nTagID, tag, nullptr, false)) image = TagImage(tag.category);
    }
    AddTagListItem(control.nTagID, name, image);
  }
  const std::vector<UINT> tags = ListedTags();
  if (keepSelection && kept && std::find(tags.begin(), tags.end(), kept) != tags.end())
    SelectTag(kept);
  else if (!tags.empty())
    m_wndTags.SetCurSel(0);
  m_wndTags.SendMessage(WM_SETREDRAW, TRUE);
  m_wndTags.Invalidate();
}

// The pointer goes into the working copy's vector and is valid only until controls are added,
// erased or replaced. Null means that the panel has no control for the tag.
SControlDef* CPPMDPanelCustom::FindControl(UINT tag) {
  for (SControlDef& control : m_workingCopy.controls)
    if (control.nTagID == tag) return &control;
  return nullptr;
}

CString CPPMDPanelCustom::CaptionName(UINT tag) const {
  CString name;
  if (VXMetabase* store = Store())
    if (!store->GetFormattedTagName(tag, kCaptionFormat, name)) store->GetFormattedTagName(tag, kCaptionFallbackFormat, name);
  return name;
}

std::vector<UINT> CPPMDPanelCustom::ChooseTags(bool multiple) {
  // The selector's DoModal (CRKDialogBase's) raises the modal-active flag
  // for as long as it runs.
  CDlgMetabaseTagSelector selector(Store(), multiple, false, this);
  // Cancelling gives an empty list, which the callers treat like an empty choice and change
  // nothing.
  if (selector.DoModal() != IDOK) return {};
  return selector.m_selection;
}

void CPPMDPanelCustom::OnAddTags() {
  // Saves what was typed for the current control before the selector opens and the fields are
  // loaded with another one.
  if (m_currentTag) StoreControlDetails(m_currentTag);
  const std::vector<UINT> chosen = ChooseTags(true);
  if (chosen.empty()) return;
  VXMetabase* store = Store();
  for (UINT tag : chosen) {
    // Adding a tag again starts it over with the defaults, at the end.
    std::erase_if(m_workingCopy.controls, [tag](const SControlDef& c) { return c.nTagID == tag; });
    SControlDef control;
    control.nTagID = tag;
    if (store) control.strTagKey = store->GetTagKey(tag);
    const CString name = CaptionName(tag);
    // The caption is the part after the last backslash: "Camera\\Lens" gives "Lens". A name
    // without a backslash, or with nothing after it, is used whole.
    const int slash = name.ReverseFind(u'\\');
    const CString last = slash > 0 ? name.Mid(slash + 1) : CString();
    control.strCaption = last.IsEmpty() ? name : last;
    m_workingCopy.controls.push_back(control);
  }
  FillTagList(false);
  // The first chosen tag is selected rather than the first row, and its details are loaded to
  // match.
  SelectTag(chosen.front());
  m_currentTag = chosen.front();
  LoadControlDetails(m_currentTag);
  m_wndTags.SetFocus();
  UpdateEnabling();
}

void CPPMDPanelCustom::OnRemoveTag() {
  const int selected = m_wndTags.GetCurSel();
  if (selected < 0) return;
  const UINT tag = SelectedTag();
  std::erase_if(m_workingCopy.controls, [tag](const SControlDef& c) { return c.nTagID == tag; });
  // The removed control's details belong to nothing now.
  m_currentTag = 0;
  FillTagList(false);
  const int count = m_wndTags.GetCount();
  // Keeps the same row number, or the last row if that number is gone: removing row 2 of three
  // leaves two rows and selects min(2, 1) = 1. An empty list gets no selection.
  m_wndTags.SetCurSel(count == 0 ? -1 : std::min(selected, count - 1));
  m_wndTags.SetFocus();
  if (m_wndTags.GetCurSel() >= 0) {
    m_currentTag = SelectedTag();
    LoadControlDetails(m_currentTag);
  }
  UpdateEnabling();
}

// Swaps the item data of two neighbouring rows, not the controls in m_workingCopy; GetPanelData
// takes the order from the list. The selection follows the moved tag, so m_currentTag and the
// shown details still belong together.
void CPPMDPanelCustom::OnMoveTagUp() {
  const int selected = m_wndTags.GetCurSel();
  if (selected <= 0 || !FindControl(SelectedTag())) return;
  const DWORD_PTR here = m_wndTags.GetItemData(selected);
  m_wndTags.SetItemData(selected, m_wndTags.GetItemData(selected - 1));
  m_wndTags.SetItemData(selected - 1, here);
  m_wndTags.SetCurSel(selected - 1);
  m_wndTags.Invalidate();
  m_wndTags.SetFocus();
  UpdateEnabling();
}

void CPPMDPanelCustom::OnMoveTagDown() {
  const int selected = m_wndTags.GetCurSel();
  // The last row cannot move down, and a tag without a control in the working copy is not moved.
  if (selected < 0 || selected >= m_wndTags.GetCount() - 1 || m_workingCopy.controls.size() < 2 ||
      !FindControl(SelectedTag()))
    return;
  const DWORD_PTR here = m_wndTags.GetItemData(selected);
  m_wndTags.SetItemData(selected, m_wndTags.GetItemData(selected + 1));
  m_wndTags.SetItemData(selected + 1, here);
  m_wndTags.SetCurSel(selected + 1);
  m_wndTags.Invalidate();
  m_wndTags.SetFocus();
  UpdateEnabling();
}

void CPPMDPanelCustom::OnTagSelChange() {
  if (m_wndTags.GetCurSel() < 0) return;
  // At this point the fields still show the control selected before, so they are stored under the
  // old m_currentTag before it is replaced.
  if (m_currentTag) StoreControlDetails(m_currentTag);
  m_currentTag = SelectedTag();
  LoadControlDetails(m_currentTag);
  UpdateEnabling();
}

void CPPMDPanelCustom::BrowseConditionTag(int row) {
  if (row < 0 || row >= SControlDef::kConditions) return;
  const std::vector<UINT> chosen = ChooseTags(false);
  // Looked up after the selector has closed, so no pointer into the working copy is held while it
  // runs.
  SControlDef* control = m_currentTag ? FindControl(m_currentTag) : nullptr;
  if (chosen.empty() || !control) return;
  // The tag goes straight into the control because the field shows only its name; StoreConditions
  // never reads a tag back from that text.
  control->conditions[row].nTagID = chosen.front();
  SetDlgItemTextW(kConditionIDs[row].tag, CaptionName(chosen.front()));
}

void CPPMDPanelCustom::OnBrowseCondition0() { BrowseConditionTag(0); }
void CPPMDPanelCustom::OnBrowseCondition1() { BrowseConditionTag(1); }
void CPPMDPanelCustom::OnBrowseCondition2() { BrowseConditionTag(2); }

// ---- the details of one control

void CPPMDPanelCustom::OnFitToContent() {
  const char16_t* key = CustomPageChecked(*this, kIDFitToContent) ? u"#l_tag_height_fittocontent" : u"#l_tag_height";
  VXRMDialogData::SControlItem item;
  SetDlgItemTextW(kIDHeightLabel, GetResData().GetControlData(key, item) ? item.strText : CString(key));
}

// Brings the detail fields to a neutral state, so that LoadControlDetails has to set only what a
// control really has and nothing of the previous control shows through.
void CPPMDPanelCustom::ResetControlDetails() {
  for (int id : {int(kIDTagCaption), int(kIDTagDescription), int(kIDLowBound), int(kIDHighBound), int(kIDRuleText),
                 kConditionIDs[0].value, kConditionIDs[1].value, kConditionIDs[2].value})
    SetDlgItemTextW(id, u"");
  if (m_wndHeightSpin.m_hWnd) m_wndHeightSpin.SetPos32(kMinHeight);
  for (const auto& [id, flag] : kCustomPageFlagBoxes) CheckDlgButton(id, BST_UNCHECKED);
  for (CXTPColorPicker* picker : {&m_wndTextColour, &m_wndHighlightTextColour})
    if (picker->m_hWnd) picker->SetColor(GetSysColor(COLOR_WINDOWTEXT));
  for (CXTPColorPicker* picker : {&m_wndBackColour, &m_wndHighlightBackColour})
    if (picker->m_hWnd) picker->SetColor(GetSysColor(COLOR_WINDOW));
  for (int id : {int(kIDRuleOperator), kConditionIDs[0].op, kConditionIDs[1].op, kConditionIDs[2].op})
    if (const HWND combo = ::GetDlgItem(m_hWnd, id))
      ::SendMessageW(combo, CB_SETCURSEL, ::SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0 ? 0 : WPARAM(-1), 0);
  // CheckDlgButton changes one button and does not clear the others of its group, so all three
  // radio buttons are set one by one.
  CheckDlgButton(kIDHighlightNone, BST_CHECKED);
  CheckDlgButton(kIDHighlightNumber, BST_UNCHECKED);
  CheckDlgButton(kIDHighlightText, BST_UNCHECKED);
  for (int row = 0; row < 3; ++row) {
    SetDlgItemTextW(kConditionIDs[row].tag, u"");
    // A condition's tag is chosen through its button only.
    ::SendMessageW(::GetDlgItem(m_hWnd, kConditionIDs[row].tag), EM_SETREADONLY, TRUE, 0);
    if (row > 0) {
      CheckDlgButton(kConditionIDs[row].andRadio, BST_UNCHECKED);
      CheckDlgButton(kConditionIDs[row].orRadio, BST_UNCHECKED);
    }
  }
  // Clearing the check box from code sends no click, so the height label is brought into line
  // here.
  OnFitToContent();
}

void CPPMDPanelCustom::LoadControlDetails(UINT tag) {
  // Also covers a tag without a control: the method then returns and leaves the fields neutral.
  ResetControlDetails();
  const SControlDef* control = FindControl(tag);
  if (!control) return;
  SetDlgItemTextW(kIDTagCaption, control->strCaption);
  SetDlgItemTextW(kIDTagDescription, control->strHint);
  // A stored line count outside the spin's range is brought to the nearest end.
  if (m_wndHeightSpin.m_hWnd) m_wndHeightSpin.SetPos32(std::clamp(control->nLines, kMinHeight, kMaxHeight));
  for (const auto& [id, flag] : kCustomPageFlagBoxes)
    CheckDlgButton(id, (control->nFlags & flag) ? BST_CHECKED : BST_UNCHECKED);
  OnFitToContent();
  if (m_wndTextColour.m_hWnd) m_wndTextColour.SetColor(control->crText);
  if (m_wndBackColour.m_hWnd) m_wndBackColour.SetColor(control->crBack);
  CustomPageSelectByData(*this, kIDRuleOperator, control->rule.nCompare);
  const VXNLSLocale locale;
  // The flag, not the number, tells whether a bound is set. An unset bound shows as an empty
  // field, so it is not confused with a bound of 0.
  SetDlgItemTextW(kIDLowBound, (control->nFlags & SControlDef::eFlagLowBound)
                                   ? locale.Number(control->nLowBound, kCustomPageLocale)
                                   : CString());
  SetDlgItemTextW(kIDHighBound, (control->nFlags & SControlDef::eFlagHighBound)
                                    ? locale.Number(control->nHighBound, kCustomPageLocale)
                                    : CString());
  SetDlgItemTextW(kIDRuleText, control->rule.strCompare);
  // The three highlight kinds exclude each other on the page. If a control carries both the text
  // flag and a bound flag, the text rule is the one selected.
  const bool text = (control->nFlags & SControlDef::eFlagTextRule) != 0;
  const bool number = (control->nFlags & (SControlDef::eFlagLowBound | SControlDef::eFlagHighBound)) != 0;
  CheckDlgButton(kIDHighlightNone, !text && !number ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDHighlightNumber, !text && number ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDHighlightText, text ? BST_CHECKED : BST_UNCHECKED);
  if (m_wndHighlightTextColour.m_hWnd) m_wndHighlightTextColour.SetColor(control->crHighlightText);
  if (m_wndHighlightBackColour.m_hWnd) m_wndHighlightBackColour.SetColor(control->crHighlightBack);
  LoadConditions(*control);
  // Runs after the check boxes and radio buttons are set, since their states decide which fields
  // are enabled.
  UpdateEnabling();
}

void CPPMDPanelCustom::LoadConditions(const SControlDef& control) {
  for (int row = 0; row < SControlDef::kConditions; ++row) {
    const SControlCondition& condition = control.conditions[row];
    // A tag of 0 marks an unused condition, and its row keeps the neutral state from
    // ResetControlDetails.
    if (condition.nTagID == 0) continue;
    SetDlgItemTextW(kConditionIDs[row].tag, CaptionName(condition.nTagID));
    CustomPageSelectByData(*this, kConditionIDs[row].op, condition.nCompare);
    SetDlgItemTextW(kConditionIDs[row].value, condition.strCompare);
    // The first condition has nothing before it to be linked with, so it has no and/or choice.
    if (row == 0) continue;
    const bool both = condition.nLink == SControlCondition::eLinkAnd;
    CheckDlgButton(kConditionIDs[row].andRadio, both ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kConditionIDs[row].orRadio, both ? BST_UNCHECKED : BST_CHECKED);
  }
}

void CPPMDPanelCustom::StoreControlDetails(UINT tag) {
  SControlDef* control = FindControl(tag);
  // A tag no longer in the working copy, such as one just removed, is ignored.
  if (!control) return;
  GetDlgItemTextW(kIDTagCaption, control->strCaption);
  GetDlgItemTextW(kIDTagDescription, control->strHint);
  if (m_wndHeightSpin.m_hWnd) control->nLines = std::clamp(m_wndHeightSpin.GetPos32(), kMinHeight, kMaxHeight);
  // The flags are built anew from the page. A flag survives only if it is in kCustomPageFlagBoxes
  // or is set further down with the rule and bounds, so a new flag needs a place in one of them.
  control->nFlags = 0;
  for (const auto& [id, flag] : kCustomPageFlagBoxes)
    if (CustomPageChecked(*this, id)) control->nFlags |= flag;
  if (m_wndTextColour.m_hWnd) control->crText = m_wndTextColour.GetColor();
  if (m_wndBackColour.m_hWnd) control->crBack = m_wndBackColour.GetColor();
  if (m_wndHighlightTextColour.m_hWnd) control->crHighlightText = m_wndHighlightTextColour.GetColor();
  if (m_wndHighlightBackColour.m_hWnd) control->crHighlightBack = m_wndHighlightBackColour.GetColor();
  control->rule.nTagID = control->nTagID;
  control->rule.nLink = SControlCondition::eLinkOr;
  // With neither the text nor the number choice checked, no rule or bound flag is set and the
  // control loads again with no highlighting.
  if (CustomPageChecked(*this, kIDHighlightText)) {
    control->rule.nCompare = CustomPageSelectedData(*this, kIDRuleOperator);
    GetDlgItemTextW(kIDRuleText, control->rule.strCompare);
    // A text rule needs a text to compare with; with an empty field the flag stays off although
    // the operator is stored.
    if (!control->rule.strCompare.IsEmpty()) control->nFlags |= SControlDef::eFlagTextRule;
  } else if (CustomPageChecked(*this, kIDHighlightNumber)) {
    CString low, high;
    GetDlgItemTextW(kIDLowBound, low);
    GetDlgItemTextW(kIDHighBound, high);
    __int64 value = 0;
    // Text that is empty or no number leaves the flag off. The old number stays in nLowBound, but
    // this page does not show it without the flag.
    if (CustomPageParseBound(low, value)) {
      control->nLowBound = value;
      control->nFlags |= SControlDef::eFlagLowBound;
    }
    if (CustomPageParseBound(high, value)) {
      // A range upside down keeps its low end.
      const bool lowSet = (control->nFlags & SControlDef::eFlagLowBound) != 0;
      // With a low bound of 10, a typed 5 is stored as 10; without a low bound the 5 is kept. The
      // low bound must therefore be read first.
      control->nHighBound = lowSet && value < control->nLowBound ? control->nLowBound : value;
      control->nFlags |= SControlDef::eFlagHighBound;
    }
  }
  StoreConditions(*control);
}

void CPPMDPanelCustom::StoreConditions(SControlDef& control) {
  for (int row = 0; row < SControlDef::kConditions; ++row) {
    SControlCondition& condition = control.conditions[row];
    condition.nCompare = CustomPageSelectedData(*this, kConditionIDs[row].op);
    // Text and link are reset before the checks below, so a condition that is not used keeps no
    // leftovers from earlier edits.
    condition.strCompare.Empty();
    condition.nLink = SControlCondition::eLinkOr;
    // Without a comparison the condition is dropped by clearing its tag, even if one had been
    // chosen through the browse button.
    if (condition.nCompare == 0) condition.nTagID = 0;
    if (condition.nTagID == 0) continue;
    GetDlgItemTextW(kConditionIDs[row].value, condition.strCompare);
    if (row == 0) continue;
    // With neither radio button checked, as after ResetControlDetails for a condition just added,
    // the link stays at "or".
    if (CustomPageChecked(*this, kConditionIDs[row].orRadio))
      condition.nLink = SControlCondition::eLinkOr;
    else if (CustomPageChecked(*this, kConditionIDs[row].andRadio))
      condition.nLink = SControlCondition::eLinkAnd;
  }
}

// ---- enabling

void CPPMDPanelCustom::OnHighlightChanged() { UpdateEnabling(); }

// Derives the enabled states from the check boxes, radio buttons and list selection as they are
// now. Code that changes any of these must call it afterwards, because changes made from code send
// no click or selection message.
void CPPMDPanelCustom::UpdateEnabling() {
  // EnableWindow and the button queries need the page's window, so nothing is done before it
  // exists.
  if (!m_hWnd) return;
  const auto enable = [this](int id, bool on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
  };
  const bool number = CustomPageChecked(*this, kIDHighlightNumber);
  const bool text = CustomPageChecked(*this, kIDHighlightText);
  enable(kIDLowBound, number);
  enable(kIDHighBound, number);
  enable(kIDRuleOperator, text);
  enable(kIDRuleText, text);
  enable(kIDTextColour, CustomPageChecked(*this, kIDTextColourOn));
  enable(kIDBackColour, CustomPageChecked(*this, kIDBackColourOn));
  enable(kIDHighlightTextColour, CustomPageChecked(*this, kIDHighlightTextColourOn));
  enable(kIDHighlightBackColour, CustomPageChecked(*this, kIDHighlightBackColourOn));
  const int selected = m_wndTags.m_hWnd ? m_wndTags.GetCurSel() : -1;
  const int last = m_wndTags.m_hWnd ? m_wndTags.GetCount() - 1 : -1;
  enable(kIDRemove, selected >= 0);
  // The first row cannot move up, so row 0 disables the button; OnMoveTagUp refuses that row as
  // well.
  enable(kIDUp, selected > 0);
  enable(kIDDown, selected < last);
}

// The three update handlers repeat the tests UpdateEnabling makes for the same buttons. Both sets
// must change together, or a button would switch between two states.
void CPPMDPanelCustom::OnUpdateRemove(CCmdUI* pCmdUI) { pCmdUI->Enable(m_wndTags.GetCurSel() >= 0); }

void CPPMDPanelCustom::OnUpdateUp(CCmdUI* pCmdUI) { pCmdUI->Enable(m_wndTags.GetCurSel() > 0); }

void CPPMDPanelCustom::OnUpdateDown(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndTags.GetCurSel() < m_wndTags.GetCount() - 1);
}
