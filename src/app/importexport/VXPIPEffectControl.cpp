// The rows of the effect control window: the common row, the parameter
// row with its editors and the header row (see VXPIPEffectControl.h).
#include "src/app/importexport/VXPIPEffectControl.h"

#include <algorithm>
#include <climits>

#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "resources/VXResManager.h"
#include "src/app/importexport/VXPIPEffectControlWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDlgs.h"
#include "ui/CommonCtrls.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

// Shows and edits the settings of an effect in rows: a header row with the on/off check box, and
// parameter rows whose editor is picked by the schema type. A row is not a window itself; it
// creates its editors as children of the owner window, places them in Layout, draws the rest in
// Paint and takes the owner's messages in OnMessage. StoreValue copies an editor's state to the
// parameter, then tells the effect and the owner. UpdateControls goes the other way, with
// m_bUpdating set so that the changes it makes are not taken for the user's.
constexpr UINT kEffectRowText = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

CRKPaintManager& EffectRowPaint() { return CRKPaintManager::Instance(); }

int EffectRowFontHeight(CRKPaintManager::EFontType kind) {
  const TEXTMETRICW* metrics = EffectRowPaint().GetFontMetrics(kind);
  // Without metrics 13 stands in, so a slider is 26 high and its row at least 38.
  return metrics ? metrics->tmHeight : 13;
}

CSize EffectRowTextSize(const CString& text, CRKPaintManager::EFontType kind) {
  return EffectRowPaint().GetTextWidth(text, kind, DT_SINGLELINE | DT_NOPREFIX);
}

// The object-properties entry of a resource key; false without one.
bool EffectRowEntry(const CString& key, VXRMObjectPropertiesTable::SObjectProperty& entry) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources && !key.IsEmpty() && resources->GetObjectProperties(key, entry);
}

// The entry's display name, else the key itself.
CString EffectRowDisplayName(const CString& key) {
  VXRMObjectPropertiesTable::SObjectProperty entry;
  return EffectRowEntry(key, entry) && !entry.Name.IsEmpty() ? entry.Name : key;
}

// A missing window gives an empty rectangle, so callers can take its width and height as 0 without
// a test.
CRect EffectRowWindowRect(CWnd* wnd) {
  CRect rect;
  if (wnd && wnd->GetSafeHwnd()) wnd->GetWindowRect(&rect);
  return rect;
}

}  // namespace

// ---- the common row

CVXPIPEffectControlBase::CVXPIPEffectControlBase(int nControlID, CVXPIPEffectControlWnd* pOwner,
                                                 VXPIPEffectPtr pEffect)
    : m_nControlID(nControlID),
      m_pOwner(pOwner),
      m_pEffect(std::move(pEffect)),
      m_bShown(m_pEffect && m_pEffect->Enabled()),
      m_bEnabled(m_bShown) {}

CVXPIPEffectControlBase::~CVXPIPEffectControlBase() = default;

void CVXPIPEffectControlBase::SetPos(const CPoint& point) {
  // Moving a row to where it already stands does no layout; SetSize and SetLabelWidth lay out on
  // each call.
  if (point.x == m_nX && point.y == m_nY) return;
  m_nX = point.x;
  m_nY = point.y;
  Layout();
}

void CVXPIPEffectControlBase::SetSize(const CSize& size) {
  m_nWidth = size.cx;
  m_nHeight = size.cy;
  Layout();
}

void CVXPIPEffectControlBase::SetLabelWidth(int nWidth) {
  m_nLabelWidth = nWidth;
  Layout();
}

// False means the message was not consumed and the result was left untouched.
bool CVXPIPEffectControlBase::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// ---- the parameter row

BEGIN_MESSAGE_MAP(CVXPIPEffectControl::CSC, CSliderCtrl)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CVXPIPEffectControl::CSC::OnLButtonDblClk(UINT, CPoint) {
  // The slider finishes its own handling of the click first, so it cannot move the thumb again
  // after the default is set.
  Default();
  __int64 value = 0;
  if (!m_pRow || !m_pRow->GetDefaultInt(value)) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Setting the position by code sends no WM_HSCROLL, so the new value has to be committed by
  // hand.
  SetPos(static_cast<int>(value));
  m_pRow->Commit();
}

CVXPIPEffectControl::CVXPIPEffectControl(int nControlID, CVXPIPEffectControlWnd* pOwner, VXPIPEffectPtr pEffect,
                                         VXProperty* pParameter)
    : CVXPIPEffectControlBase(nControlID, pOwner, std::move(pEffect)), m_pParameter(pParameter) {
  // The base took both flags from the effect's state; a parameter row starts shown and enabled
  // whatever that state is. The sizes below are placeholders until CreateControls sets those of
  // the editor.
  m_bShown = true;
  m_bEnabled = true;
  m_nMinWidth = m_nWidth = 100;
  m_nMinHeight = m_nHeight = 20;
  m_nLabelWidth = 50;
  const CString key = m_pParameter && m_pParameter->Template() ? m_pParameter->Template()->Properties().Name : CString();
  m_strLabel = EffectRowDisplayName(key);
}

CVXPIPEffectControl::~CVXPIPEffectControl() { DestroyControls(); }

int CVXPIPEffectControl::SchemaType() const {
  return m_pParameter && m_pParameter->Template() ? m_pParameter->Template()->Properties().Type : 0;
}

bool CVXPIPEffectControl::IsPercent() const {
  return m_pParameter && m_pParameter->Template() &&
         (m_pParameter->Template()->Properties().Options & VXPIPEffect::kOptionPercent) != 0;
}

// On false the value is left as it was. The slider uses this for its default tick and for the
// double-click that returns to it.
bool CVXPIPEffectControl::GetDefaultInt(__int64& value) const {
  const VXPropertySchema* schema = m_pParameter ? m_pParameter->Template().get() : nullptr;
  if (!schema || !schema->HasDefault() || schema->Default().empty()) return false;
  value = schema->Default().front().Value.Int;
  return true;
}

CString CVXPIPEffectControl::FormatValue(int nValue) const {
  VXNLSLocale locale;
  if (IsPercent()) return locale.Percentage(static_cast<__int64>(nValue));
  NUMBERFMT whole = locale.DefNumberFormat();
  // The locale's own format may carry decimals; this shows 50 as "50" and not as "50.00".
  whole.NumDigits = 0;
  return locale.Number(nValue, LOCALE_USER_DEFAULT, 0, &whole);
}

// Needs a parameter with a schema, which the slider and the choice list read directly. A type
// without a case of its own gets a slider.
void CVXPIPEffectControl::CreateControls() {
  switch (SchemaType()) {
    case VXPropertySchema::TypeBool: CreateCheckBox(); break;
    case VXPropertySchema::TypeColor: CreateColorEdit(); break;
    case VXPropertySchema::TypeStringChoice: CreateChoiceList(); break;
    default: CreateSlider(); break;
  }
  for (CWnd* child : m_children) child->SetFont(EffectRowPaint().GetFont(CRKPaintManager::FontNormal), FALSE);
  // The parameter goes to the control first and comes back through Commit, so limits of the
  // control reach the parameter: 150 on a slider from 0 to 100 shows as 100 and is stored as 100.
  UpdateControls();
  // The parameter holds exactly what the control shows from here on.
  Commit();
}

void CVXPIPEffectControl::CreateSlider() {
  const int height = 2 * EffectRowFontHeight(CRKPaintManager::FontNormal);
  m_pSlider = new CSC(this);
  // Created without WS_VISIBLE, as are the other editors of this row; Show makes them visible.
  m_pSlider->Create(WS_CHILD | WS_TABSTOP | TBS_AUTOTICKS, CRect(0, 0, 50, height), m_pOwner,
                    static_cast<UINT>(ChildID(eChildSlider)));
  m_children.push_back(m_pSlider);
  // Windows sends WM_LBUTTONDBLCLK just to classes with CS_DBLCLKS, and CSC::OnLButtonDblClk
  // depends on it. This is a class style, so it holds for every window of that class in the
  // process.
  if (m_pSlider->GetSafeHwnd())
    ::SetClassLongPtrW(*m_pSlider, GCL_STYLE, ::GetClassLongPtrW(*m_pSlider, GCL_STYLE) | CS_DBLCLKS);
  // A first guess at four digits; Layout replaces it with the measured width of the range's
  // maximum.
  m_nValueTextWidth = EffectRowTextSize(u"0000", CRKPaintManager::FontNormal).cx + 4;
  m_nMinWidth = m_nValueTextWidth + m_nLabelWidth + 12;
  m_nMinHeight = height + 12;
  const VXPropertySchema& schema = *m_pParameter->Template();
  // A bound the schema lacks falls back to 0 or 100.
  const int minimum = schema.HasMinimum() ? static_cast<int>(schema.Properties().MinInt) : 0;
  const int maximum = schema.HasMaximum() ? static_cast<int>(schema.Properties().MaxInt) : 100;
  m_pSlider->SetRangeMin(minimum);
  m_pSlider->SetRangeMax(maximum);
  // Ten steps over the range: 0 to 100 gets a tick every 10, -100 to 100 one every 20.
  m_pSlider->SetTicFreq((maximum - minimum) / 10);
  __int64 value = 0;
  // One more tick marks the default.
  if (GetDefaultInt(value)) m_pSlider->SetTic(static_cast<int>(value));
}

void CVXPIPEffectControl::CreateChoiceList() {
  const int height = 2 * EffectRowFontHeight(CRKPaintManager::FontNormal);
  m_pChoiceList = new CComboBox;
  m_pChoiceList->Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_AUTOHSCROLL,
                        CRect(0, 0, 50, height), m_pOwner, static_cast<UINT>(ChildID(eChildChoice)));
  m_children.push_back(m_pChoiceList);
  m_nMinWidth = m_nLabelWidth + 12;
  // A combo box sets its closed height from its font and not from the height asked for, so the row
  // measures the real window.
  m_nMinHeight = EffectRowWindowRect(m_pChoiceList).Height() + 12;
  VXRMObjectPropertiesTable::SObjectProperty entry;
  const VXPropertySchema& schema = *m_pParameter->Template();
  // Without an entry the list stays empty; its selection is then -1 and StoreValue leaves the
  // parameter's value alone.
  if (!EffectRowEntry(schema.Properties().Name, entry)) return;
  for (const auto& choice : entry.Choices) {
    // Effects share a key with different choices (the blur's blend modes
    // are the vignette's key): only what this parameter can take is offered.
    VXPropertySchema::SStringChoiceItem own;
    // A schema that lists no choices sets no limit, and the whole entry is offered.
    if (!schema.Properties().Choices.empty() && !schema.GetStringChoice(static_cast<DWORD>(choice.Data), own)) continue;
    const int index = m_pChoiceList->AddString(choice.Text);
    // Skipped choices shift the indexes, so lookups go by this item data. The cast through DWORD
    // stops sign extension: a choice of -1 is kept as 0xFFFFFFFF and still matches when compared
    // as a DWORD.
    m_pChoiceList->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(choice.Data)));
  }
  // The schema's default choice, else the first item.
  VXPropertySchema::SStringChoiceItem fallback;
  bool known = schema.GetDefaultStringChoice(fallback);
  // With no default choice named by the schema, the first choice in its default value is taken.
  if (!known && !schema.Default().empty() && !schema.Default().front().Choices.empty()) {
    fallback = schema.Default().front().Choices.front();
    known = true;
  }
  // -1 selects nothing in an empty list. UpdateControls later replaces this selection with the
  // parameter's own.
  int select = m_pChoiceList->GetCount() > 0 ? 0 : -1;
  for (int i = 0; known && i < m_pChoiceList->GetCount(); ++i)
    if (static_cast<DWORD>(m_pChoiceList->GetItemData(i)) == fallback.Data) select = i;
  m_pChoiceList->SetCurSel(select);
}

void CVXPIPEffectControl::CreateColorEdit() {
  // A nonzero m_nSwatch marks a colour row. Layout, Paint and OnMessage go by it, since m_pButton
  // is the "..." button here but the check box in a bool row.
  m_nSwatch = kSwatch;
  const CSize sample = EffectRowTextSize(u"#888888  ", CRKPaintManager::FontNormal);
  const int w = sample.cx, h = sample.cy;
  const int b = EffectRowTextSize(u" ... ", CRKPaintManager::FontNormal).cx;
  m_pTextBox = new CEdit;
  m_pTextBox->Create(WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, w, h + 4), m_pOwner,
                     static_cast<UINT>(ChildID(eChildText)));
  m_children.push_back(m_pTextBox);
  // The swatch is a square as high as the text box: a text height of 13 makes it 17 by 17 and the
  // row at least 29 high.
  m_rcSwatch = CRect(0, 0, h + 4, h + 4);
  m_pButton = new CButton;
  m_pButton->Create(u"...", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, std::max(h + 4, b), h + 4), m_pOwner,
                    static_cast<UINT>(ChildID(eChildButton)));
  m_children.push_back(m_pButton);
  m_nMinWidth = w + m_nLabelWidth + (h + 4) + 20;
  m_nMinHeight = h + 4 + 12;
}

void CVXPIPEffectControl::CreateCheckBox() {
  VXGUIWndHelper::SDialogMetrics metrics;
  VXGUIWndHelper::GetDialogMetrics(metrics);
  m_pButton = new CButton;
  // The caption is empty because Paint draws the label at the left of the row.
  m_pButton->Create(u"", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX,
                    CRect(0, 0, metrics.nCheckBoxWidth, metrics.nCheckBoxHeight), m_pOwner,
                    static_cast<UINT>(ChildID(eChildButton)));
  m_children.push_back(m_pButton);
  m_nMinWidth = m_nLabelWidth + 12;
  m_nMinHeight = metrics.nCheckBoxHeight + 12;
}

void CVXPIPEffectControl::DestroyControls() {
  for (CWnd* child : m_children) {
    // If the owner window was destroyed first, the child has no handle left and just its C++
    // object remains to be deleted.
    if (child->GetSafeHwnd()) child->DestroyWindow();
    delete child;
  }
  m_children.clear();
  // These four point at objects deleted above, and the other methods choose their branch by which
  // one is set, so they must not outlast the list.
  m_pSlider = nullptr;
  m_pChoiceList = nullptr;
  m_pTextBox = nullptr;
  m_pButton = nullptr;
}

void CVXPIPEffectControl::Show(bool bShow) {
  CVXPIPEffectControlBase::Show(bShow);
  for (CWnd* child : m_children)
    if (child->GetSafeHwnd()) child->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
  // Layout returns at once for a hidden row, so moves and size changes made meanwhile take effect
  // here.
  if (bShow) Layout();
}

void CVXPIPEffectControl::Enable(bool bEnable) {
  CVXPIPEffectControlBase::Enable(bEnable);
  for (CWnd* child : m_children)
    if (child->GetSafeHwnd()) child->EnableWindow(bEnable);
}

void CVXPIPEffectControl::PlaceChild(CWnd* pChild, int x, int width, int height) {
  if (!pChild || !pChild->GetSafeHwnd()) return;
  // Centres the child in the row: in a row at y 100 with height 38, a child 26 high starts at 106.
  // One taller than the row starts at the row's top.
  const int top = m_nY + std::max(0, (m_nHeight - height) / 2);
  pChild->MoveWindow(x, top, std::max(width, 0), height, FALSE);
}

void CVXPIPEffectControl::Layout() {
  if (!m_bShown) return;
  const int childX = m_nX + m_nLabelWidth + 8;
  if (m_pSlider) {
    // Measuring the maximum and not the current value keeps the slider's width steady while it
    // moves. For a row at x 0, 300 wide, with label width 50 and a 24 wide text, the slider runs
    // from 58 to 268, where Paint's value text begins.
    const int maximumWidth = EffectRowTextSize(FormatValue(m_pSlider->GetRangeMax()), CRKPaintManager::FontNormal).cx;
    m_nValueTextWidth = maximumWidth + 4;
    PlaceChild(m_pSlider, childX, m_nWidth - maximumWidth - 8 - childX, EffectRowWindowRect(m_pSlider).Height());
  }
  if (m_pChoiceList) PlaceChild(m_pChoiceList, childX, m_nWidth - 4 - childX, EffectRowWindowRect(m_pChoiceList).Height());
  if (m_nSwatch && m_pTextBox && m_pButton) {
    const int side = m_rcSwatch.Height();
    const int top = m_nY + std::max(0, (m_nHeight - side) / 2);
    m_rcSwatch = CRect(childX, top, childX + side, top + side);
    const CRect button = EffectRowWindowRect(m_pButton);
    // The button is set against the right edge first and the text box fills what is left. In a row
    // at x 0, 300 wide, with label width 50, a 17 wide swatch and a 20 wide button: swatch 58 to
    // 75, text box 79 to 272, button from 276.
    const int buttonX = m_nX + m_nWidth - 4 - button.Width();
    PlaceChild(m_pButton, buttonX, button.Width(), button.Height());
    const int textX = m_rcSwatch.right + 4;
    PlaceChild(m_pTextBox, textX, buttonX - 4 - textX, EffectRowWindowRect(m_pTextBox).Height());
  } else if (m_pButton) {
    const CRect box = EffectRowWindowRect(m_pButton);
    PlaceChild(m_pButton, childX, box.Width(), box.Height());
  }
}

// Draws the label, the slider's number and the colour swatch; the child windows paint themselves.
void CVXPIPEffectControl::Paint(CDC* pDC) {
  if (!pDC || !m_pOwner) return;
  const CVXPIPEffectControlWnd::SColors& colors = m_pOwner->GetColors();
  const COLORREF text = m_bEnabled ? colors.text : colors.disabledText;
  EffectRowPaint().DrawTextW(pDC, CRKPaintManager::FontNormal,
                             CRect(m_nX + 4, m_nY + 4, m_nX + m_nLabelWidth + 4, m_nY + m_nHeight - 8), m_strLabel,
                             text, kEffectRowText | DT_END_ELLIPSIS);
  if (m_pSlider && m_pSlider->GetSafeHwnd()) {
    // Must match the room Layout leaves at the right of the slider, which is why both use
    // m_nValueTextWidth.
    const CRect value(m_nX + m_nWidth - m_nValueTextWidth - 4, m_nY + 4, m_nX + m_nWidth - 4, m_nY + m_nHeight - 8);
    EffectRowPaint().DrawTextW(pDC, CRKPaintManager::FontNormal, value, FormatValue(m_pSlider->GetPos()), text,
                               kEffectRowText);
  }
  if (m_nSwatch && m_pParameter) {
    // The colour comes from the parameter and not from the text box, so text that does not parse
    // leaves the last good colour showing.
    pDC->FillSolidRect(&m_rcSwatch, static_cast<COLORREF>(m_pParameter->GetColor()));
    if (m_bEnabled)
      pDC->Draw3dRect(&m_rcSwatch, CRKPaintManager::DarkenColor(colors.background, 20),
                      CRKPaintManager::LightenColor(colors.background, 32));
  }
}

void CVXPIPEffectControl::ChooseColor() {
  const COLORREF initial = static_cast<COLORREF>(m_pParameter->GetColor());
  CColorDialog dialog(initial, CC_FULLOPEN, m_pOwner);
  // Cancel keeps the initial colour, which the dialog answers then.
  dialog.DoModal();
  m_pParameter->SetColor(static_cast<DWORD>(dialog.GetColor()));
  // The text box must show the new colour before Commit, which takes the value from the controls;
  // otherwise the old text would be parsed back over the choice.
  UpdateControls();
  Commit();
}

bool CVXPIPEffectControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Setting an edit's text sends EN_CHANGE at once, while UpdateControls is still running;
  // m_bUpdating keeps that from being stored as an edit.
  if (!m_bEnabled || !m_pParameter || m_bUpdating) return false;
  // Children are told apart by the window handle in lParam. A child without a handle matches
  // nothing, so a menu command with lParam 0 is not mistaken for one.
  const auto from = [lParam](const CWnd* child) {
    return child && child->GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == child->GetSafeHwnd();
  };
  const auto handled = [pResult] {
    if (pResult) *pResult = 0;
    return true;
  };
  if (message == WM_COMMAND) {
    const UINT code = HIWORD(wParam);
    if (from(m_pChoiceList) && code == CBN_SELCHANGE) return Commit(), handled();
    if (from(m_pTextBox) && code == EN_CHANGE) return Commit(), handled();
    if (from(m_pButton) && code == BN_CLICKED) {
      if (SchemaType() == VXPropertySchema::TypeColor)
        ChooseColor();
      else
        Commit();
      return handled();
    }
    return false;
  }
  // A trackbar also sends this while the thumb is dragged, so the parameter follows the drag and
  // not just its end.
  if (message == WM_HSCROLL && from(m_pSlider)) return Commit(), handled();
  if (message == WM_LBUTTONDOWN && m_nSwatch) {
    // The coordinates are signed 16-bit values: 0xFFFF has to become -1, not 65535, for a point
    // left of or above the client area.
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    const CRect row(m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight);
    // The swatch has no window of its own, so its clicks arrive as the owner's. The message still
    // counts as not consumed.
    if (row.PtInRect(point) && m_rcSwatch.PtInRect(point)) ChooseColor();
  }
  return false;
}

void CVXPIPEffectControl::StoreValue() {
  if (!m_pParameter) return;
  if (m_pSlider) {
    m_pParameter->SetInt(m_pSlider->GetPos());
  } else if (m_pChoiceList) {
    const int selected = m_pChoiceList->GetCurSel();
    // Without a selection the parameter keeps its value, though the effect and the owner are still
    // told below.
    if (selected >= 0) m_pParameter->SetStringChoiceFromData(static_cast<DWORD>(m_pChoiceList->GetItemData(selected)));
  } else if (m_pTextBox) {
    CString text;
    m_pTextBox->GetWindowText(text);
    if (SchemaType() == VXPropertySchema::TypeColor) {
      // ParseString writes into element 0, so a parameter without data first gets one holding its
      // present colour.
      if (m_pParameter->Data().empty()) m_pParameter->SetColor(m_pParameter->GetColor());
      if (!m_pParameter->ParseString(text, &m_pParameter->DataElem(0), 0)) {
        // What the user typed stays in the box; the colour stays as it was.
        ::MessageBeep(MB_OK);
        // Leaves before the notifications below: nothing changed, so neither the effect nor the
        // owner hears of it.
        return;
      }
    } else {
      m_pParameter->SetString(text);
    }
  } else if (m_pButton) {
    m_pParameter->SetBool(m_pButton->GetCheck() == BST_CHECKED);
  }
  // The effect takes the new value before the owner is told, so whatever the owner does in
  // response meets an up-to-date effect.
  if (m_pEffect) m_pEffect->OnPropertyChanged(m_pParameter);
  if (m_pOwner) m_pOwner->OnControlChanged(this);
}

void CVXPIPEffectControl::UpdateControls() {
  if (!m_pParameter) return;
  m_bUpdating = true;
  // Clears the flag on each way out, a thrown exception included; if it stayed set, OnMessage
  // would ignore the user from then on.
  const auto done = plat::MakeScopeExit([this] { m_bUpdating = false; });
  if (m_pSlider) {
    // Narrowing without the clamp would wrap: 5000000000 would turn into 705032704, where it now
    // becomes 2147483647. The trackbar then holds that to its own range.
    m_pSlider->SetPos(static_cast<int>(std::clamp<__int64>(m_pParameter->GetInt(), INT_MIN, INT_MAX)));
    m_pSlider->Invalidate(FALSE);
  } else if (m_pChoiceList) {
    VXPropertySchema::SStringChoiceItem selected;
    // A value the list does not offer shows as no selection, so the list does not claim a choice
    // the parameter does not have.
    int select = -1;
    if (m_pParameter->GetSelectedStringChoice(selected))
      for (int i = 0; i < m_pChoiceList->GetCount(); ++i)
        if (static_cast<DWORD>(m_pChoiceList->GetItemData(i)) == selected.Data) select = i;
    m_pChoiceList->SetCurSel(select);
  } else if (m_pTextBox) {
    m_pTextBox->SetWindowText(m_pParameter->ToString(nullptr, nullptr, -1));
  } else if (m_pButton) {
    m_pButton->SetCheck(m_pParameter->GetBool() ? BST_CHECKED : BST_UNCHECKED);
  }
}

// ---- the header row

CVXPIPEffectControlHeader::CVXPIPEffectControlHeader(int nControlID, CVXPIPEffectControlWnd* pOwner,
                                                     VXPIPEffectPtr pEffect)
    : CVXPIPEffectControlBase(nControlID, pOwner, std::move(pEffect)) {
  // The header is shown for a disabled effect too, since its check box is the way to turn the
  // effect on. m_bEnabled keeps the effect's state from the base and sets the check mark.
  m_bShown = true;
  VXGUIWndHelper::SDialogMetrics metrics;
  VXGUIWndHelper::GetDialogMetrics(metrics);
  // Without an owner window no check box is made; Layout and OnMessage test its handle for that
  // case.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) {
    m_checkBox.Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                      CRect(0, 0, metrics.nCheckBoxWidth, metrics.nCheckBoxHeight), m_pOwner,
                      static_cast<UINT>(m_nControlID));
    m_checkBox.SetCheck(m_bEnabled ? BST_CHECKED : BST_UNCHECKED);
  }
  if (m_pEffect) {
    VXPIPEffect::SInfo info;
    m_pEffect->GetInfo(info);
    m_strTitle = EffectRowDisplayName(info.key);
  }
  m_nMinWidth = EffectRowTextSize(m_strTitle, CRKPaintManager::FontBold).cx + 12;
  m_nMinHeight = metrics.nCheckBoxHeight + 12;
}

CVXPIPEffectControlHeader::~CVXPIPEffectControlHeader() = default;

void CVXPIPEffectControlHeader::Layout() {
  const CRect box = EffectRowWindowRect(&m_checkBox);
  const int top = m_nY + (m_nHeight - box.Height()) / 2;
  if (m_checkBox.GetSafeHwnd()) m_checkBox.MoveWindow(m_nX + 4, top, box.Width(), box.Height(), FALSE);
  // A 13 wide box in a row at x 0 spans 4 to 17 and the title starts at 21. With no box its width
  // counts as 0 and the title starts at 8.
  m_rcTitle = CRect(m_nX + 4 + box.Width() + 4, m_nY, m_nX + m_nWidth, m_nY + m_nHeight);
}

void CVXPIPEffectControlHeader::Paint(CDC* pDC) {
  if (!pDC || !m_pOwner) return;
  const CVXPIPEffectControlWnd::SColors& colors = m_pOwner->GetColors();
  const CRect rect(m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight);
  // The fill covers the whole row, so it has to come before the title and the edge.
  pDC->FillSolidRect(&rect, colors.headerBackground);
  EffectRowPaint().DrawTextW(pDC, CRKPaintManager::FontBold, m_rcTitle, m_strTitle,
                             m_bEnabled ? colors.headerText : colors.headerDisabledText, kEffectRowText);
  pDC->Draw3dRect(&rect, CRKPaintManager::LightenColor(colors.headerBackground, 25),
                  CRKPaintManager::DarkenColor(colors.headerBackground, 50));
}

bool CVXPIPEffectControlHeader::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
  if (message != WM_COMMAND || !m_checkBox.GetSafeHwnd()) return false;
  // Both the handle and the control id must match, so a command from another row's control passes
  // through.
  if (reinterpret_cast<HWND>(lParam) != m_checkBox.GetSafeHwnd() || LOWORD(wParam) != m_nControlID) return false;
  // An auto check box has already flipped itself when its click is reported, so this reads the new
  // state.
  m_bEnabled = m_checkBox.GetCheck() == BST_CHECKED;
  // The effect is switched before the owner hears of it, so OnEffectToggled finds the new state.
  if (m_pEffect) m_pEffect->Enable(m_bEnabled);
  if (m_pOwner) m_pOwner->OnEffectToggled();
  // The message goes on to the window's own handling.
  return false;
}
