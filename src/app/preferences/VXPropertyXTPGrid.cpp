// VXPropertyXTPGrid: the rows over property containers, the validators,
// the copy command, the colours and the focus context (see
// VXPropertyXTPGrid.h).
#include "src/app/preferences/VXPropertyXTPGrid.h"

#include <algorithm>
#include <optional>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"

namespace {

constexpr COLORREF kPropertyGridDarkText = RGB(220, 220, 220);
constexpr COLORREF kPropertyGridDarkReadOnly = RGB(150, 150, 150);
constexpr int kPropertyGridBarMargin = 2;

void PropertyGridSetContext(int nContext) {
  if (nContext == 0) return;
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(nContext);
}

// A single string choice is found by its text among the template's
// choices (the text alone would not carry the choice's data value); every
// other kind parses its text.
bool PropertyGridIsPath(const VXProperty& property) {
  const std::shared_ptr<VXPropertySchema>& schema = property.Template();
  const int type = schema ? schema->Properties().Type : -1;
  return type == VXPropertySchema::TypePath || type == VXPropertySchema::TypeFileName;
}

// A path typed in its POSIX form ("/...", "~/...") is taken in its Windows
// form; any other text is the property's own (a Windows path, a bare name).
bool PropertyGridParsePath(VXProperty& property, const CString& text) {
  CString trimmed(text);
  trimmed.Trim();
  if (!trimmed.IsEmpty() && (trimmed[0] == u'/' || trimmed[0] == u'~')) {
    const std::optional<CString> windows = TypedPath(trimmed);
    if (!windows) return false;
    return property.ParseString(windows->GetString(), &property.Data().front(), 0);
  }
  return property.ParseString(text.GetString(), &property.Data().front(), 0);
}

bool PropertyGridParse(VXProperty& property, const CString& text) {
  if (property.Data().empty()) property.Data().resize(1);
  const std::shared_ptr<VXPropertySchema>& schema = property.Template();
  if (PropertyGridIsPath(property)) return PropertyGridParsePath(property, text);
  if (!schema || schema->Properties().Type != VXPropertySchema::TypeStringChoice || schema->IsMultiSel() ||
      schema->IsFreeChoice())
    return property.ParseString(text.GetString(), &property.Data().front(), 0);
  CString trimmed(text);
  trimmed.Trim();
  for (const VXPropertySchema::SStringChoiceItem& choice : schema->Properties().Choices) {
    if (choice.Text != trimmed) continue;
    property.SetStringChoice(choice);
    return true;
  }
  return false;
}

}  // namespace

// The view takes the focus on a click: it makes the grid's context current too.
class VXPropertyXTPGridFocusView : public CXTPPropertyGridView {
 public:
  explicit VXPropertyXTPGridFocusView(const VXPropertyXTPGrid* pGrid) : m_pOwner(pGrid) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CXTPPropertyGridView::WindowProc(message, wParam, lParam);
    if (message == WM_SETFOCUS) PropertyGridSetContext(m_pOwner->GetAppContext());
    return result;
  }

 private:
  const VXPropertyXTPGrid* m_pOwner;
};

// ---- rows

VXPropertyXTPGridItem::VXPropertyXTPGridItem(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer,
                                             VXProperty* pProperty)
    : CXTPPropertyGridItem(static_cast<UINT>(pProperty && pProperty->Template() ? pProperty->Template()->ID() : 0)),
      m_pOwnerGrid(pGrid),
      m_pContainer(pContainer),
      m_pProperty(pProperty) {
  if (!pProperty || !pProperty->Template()) return;
  const VXPropertySchema::SProperties& schema = pProperty->Template()->Properties();
  SetCaption(schema.Name.GetString());
  SetDescription(schema.Description.GetString());
  m_strValue = VXPropertyXTPGrid::ValueText(*pProperty);
  if (schema.Options & VXPropertyXTPGrid::kOptionButton) SetFlags(xtpGridItemHasEdit | xtpGridItemHasExpandButton);
}

bool VXPropertyXTPGridItem::TakesEmptyAsNoValue() {
  VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer);
  return validator && validator->TakesEmptyAsNoValue(this);
}

DWORD VXPropertyXTPGridItem::GetTemplateOptions() const {
  return m_pProperty && m_pProperty->Template() ? m_pProperty->Template()->Properties().Options : 0;
}

BOOL VXPropertyXTPGridItem::OnRequestEdit() {
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer))
    return validator->CanEdit(this) ? TRUE : FALSE;
  return (GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) == 0 ? CXTPPropertyGridItem::OnRequestEdit()
                                                                           : FALSE;
}

// Only text that is a value of the property's kind is taken.
BOOL VXPropertyXTPGridItem::OnAfterEdit(CString& strValue) {
  if (!m_pProperty || OnRequestEdit() == FALSE) return FALSE;
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer);
      validator && !validator->Validate(this, strValue))
    return FALSE;
  if (strValue.IsEmpty() && TakesEmptyAsNoValue()) return TRUE;
  // SetNull would reset the element: the parse itself marks the value set.
  VXProperty probe(*m_pProperty);
  if (!PropertyGridParse(probe, strValue)) return FALSE;
  strValue = VXPropertyXTPGrid::ValueText(probe);
  return TRUE;
}

// The property first, so that the owner hearing the change reads the new value.
void VXPropertyXTPGridItem::OnValueChanged(CString strValue) {
  if (m_pProperty && strValue.IsEmpty() && TakesEmptyAsNoValue()) {
    m_pProperty->SetNull(true);
    m_pProperty->SetModified(true);
  } else if (m_pProperty && PropertyGridParse(*m_pProperty, strValue)) {
    m_pProperty->SetModified(true);
  }
  CXTPPropertyGridItem::OnValueChanged(strValue);
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer))
    validator->OnValueChanged(this);
}

DWORD VXPropertyXTPGridItem::GetEditStyle() const {
  DWORD style = CXTPPropertyGridItem::GetEditStyle();
  if (GetTemplateOptions() & VXPropertyXTPGrid::kOptionMultiline) {
    style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    style |= ES_AUTOVSCROLL | ES_MULTILINE;
  }
  return style;
}

BOOL VXPropertyXTPGridItem::OnDrawItemValue(CDC& dc, CRect rcValue) {
  if (!(GetTemplateOptions() & VXPropertyXTPGrid::kOptionPercentBar) || !m_pProperty || m_pProperty->IsNull() ||
      m_pProperty->Template()->Properties().Type != VXPropertySchema::TypeInteger)
    return FALSE;
  const CXTPPropertyGridPaintManager* paint = m_pOwnerGrid->GetPaintManager();
  const __int64 percent = std::clamp<__int64>(m_pProperty->GetInt(), 0, 100);
  CRect bar = rcValue;
  bar.DeflateRect(kPropertyGridBarMargin, kPropertyGridBarMargin);
  if (bar.IsRectEmpty()) return TRUE;
  CRect filled = bar;
  filled.right = bar.left + static_cast<int>(bar.Width() * percent / 100);
  dc.FillSolidRect(&bar, paint->m_clrLine);
  if (!filled.IsRectEmpty()) dc.FillSolidRect(&filled, paint->m_clrHighlight);
  CString text;
  text.Format(u"%I64d %%", percent);
  ::SetBkMode(dc, TRANSPARENT);
  dc.SetTextColor(paint->m_clrHighlightText);
  HGDIOBJ old = ::SelectObject(dc, paint->GetTextFont());
  ::DrawTextW(dc, text, text.GetLength(), &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  return TRUE;
}

bool VXPropertyXTPGridValidator::IsReadOnly(VXPropertyXTPGridItem* pItem) {
  return pItem && (pItem->GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) != 0;
}

// ---- the grid

VXPropertyXTPGrid::VXPropertyXTPGrid() { SetHelpHeight(kDefaultHelpHeight); }

VXPropertyXTPGrid::~VXPropertyXTPGrid() {
  // The rows name the validators; they go first.
  if (m_hWnd) DestroyWindow();
}

BOOL VXPropertyXTPGrid::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle) {
  return CXTPPropertyGrid::Create(rect, pParentWnd, nID, dwListStyle);
}

CXTPPropertyGridView* VXPropertyXTPGrid::CreateView() const { return new VXPropertyXTPGridFocusView(this); }

LRESULT VXPropertyXTPGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CXTPPropertyGrid::WindowProc(message, wParam, lParam);
  if (message == WM_SETFOCUS) ApplyAppContext();
  return result;
}

void VXPropertyXTPGrid::ApplyAppContext() { PropertyGridSetContext(m_nAppContext); }

void VXPropertyXTPGrid::SetColorScheme(int nScheme, bool bRepaint) {
  m_nColorScheme = nScheme;
  if (CXTPPropertyGridPaintManager* paint = GetPaintManager(); paint && nScheme == eSchemeDark) {
    paint->m_clrFore = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kPropertyGridDarkText);
    paint->m_clrReadOnlyFore =
        CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDarkReadOnly, kPropertyGridDarkReadOnly);
  }
  if (bRepaint && m_hWnd) Refresh();
}

// A path is shown, and copied, as the person reads it.
CString VXPropertyXTPGrid::ValueText(const VXProperty& property) {
  if (property.IsNull()) return CString();
  const CString text = property.ToString(nullptr, nullptr, -1);
  return PropertyGridIsPath(property) ? ShownPath(text) : text;
}

void VXPropertyXTPGrid::AddRows(CXTPPropertyGridItem* pCategory, VXPropertyContainer* pContainer) {
  for (VXProperty* property : pContainer->Properties()) {
    if (!property || !property->Template() || property->Template()->IsHidden()) continue;
    auto* item = new VXPropertyXTPGridItem(this, pContainer, property);
    pCategory->AddChildItem(item);
    const VXPropertyXTPGridValidator* validator = GetValidator(pContainer);
    const bool readOnly = validator ? const_cast<VXPropertyXTPGridValidator*>(validator)->IsReadOnly(item)
                                    : (item->GetTemplateOptions() & kOptionReadOnly) != 0;
    item->SetReadOnly(readOnly ? TRUE : FALSE);
  }
}

// A lone container is shown without its category: the grid's unsorted
// order lists the categories' rows alone.
void VXPropertyXTPGrid::LoadContainers(const std::vector<VXPropertyContainer*>& containers) {
  UpdateContext context;
  BeginUpdate(context);
  ResetContent();
  std::vector<VXPropertyContainer*> shown;
  for (VXPropertyContainer* container : containers)
    if (container) shown.push_back(container);
  SetPropertySort(shown.size() == 1 ? xtpGridSortNoSort : xtpGridSortCategorized);
  for (VXPropertyContainer* container : shown) {
    CXTPPropertyGridItem* category = AddCategory(container->Name().GetString());
    if (!category) continue;
    AddRows(category, container);
    category->Expand();
  }
  EndUpdate(context);
}

void VXPropertyXTPGrid::AddValidator(VXPropertyXTPGridValidator* pValidator) {
  if (pValidator) m_validators.emplace_back(pValidator);
}

VXPropertyXTPGridValidator* VXPropertyXTPGrid::GetValidator(const VXPropertyContainer* pContainer) const {
  for (const auto& validator : m_validators)
    if (validator->GetContainer() == pContainer) return validator.get();
  return nullptr;
}

VXPropertyXTPGridItem* VXPropertyXTPGrid::FindItemByID(int nPropertyId) const {
  return dynamic_cast<VXPropertyXTPGridItem*>(FindItem(static_cast<UINT>(nPropertyId)));
}

void VXPropertyXTPGrid::UpdateItemValue(CXTPPropertyGridItem* pItem) {
  auto* item = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (!item || item->GetGrid() != this || !item->GetProperty()) return;
  item->SetValue(ValueText(*item->GetProperty()));
}

bool VXPropertyXTPGrid::CopySelected() {
  CXTPPropertyGridItem* item = GetSelectedItem();
  if (!item || item->IsCategory() || m_nCopyMode == eCopyNone) return false;
  CString text = item->GetViewValue();
  if (m_nCopyMode == eCopyCaptionAndValue) text = item->GetCaption() + u"\t" + text;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr) return clipboard->CopyText(text);
  VXClipboardManager own(this);
  return own.CopyText(text);
}

BOOL VXPropertyXTPGrid::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nID == ID_EDIT_COPY && m_nCopyMode != eCopyNone) {
    if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
      CXTPPropertyGridItem* item = GetSelectedItem();
      static_cast<CCmdUI*>(pExtra)->Enable(item && !item->IsCategory() ? TRUE : FALSE);
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      if (!pHandlerInfo) CopySelected();
      return TRUE;
    }
  }
  return CXTPPropertyGrid::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
