// VXPropertyXTPGrid: the rows over property containers, the validators,
// the delegate, the copy command and its hot key, the colours and the
// focus context (see VXPropertyXTPGrid.h).
#include "src/app/preferences/VXPropertyXTPGrid.h"

#include <algorithm>
#include <optional>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "base/VXPropertySchemaContainer.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/XTPToolTip.h"
#include "ui/WinUser.h"

namespace {

constexpr COLORREF kPropertyGridDarkText = RGB(220, 220, 220);
constexpr COLORREF kPropertyGridDarkReadOnly = RGB(150, 150, 150);
constexpr LONG kPropertyGridHeaderTextLighter = 32;
constexpr LONG kPropertyGridHeaderBackLighter = 64;

void PropertyGridSetContext(int nContext) {
  if (nContext == 0) return;
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(nContext);
}

// A file or folder row shows its path as the person reads it.
bool PropertyGridIsPath(const VXProperty& property) {
  const std::shared_ptr<VXPropertySchema>& schema = property.Template();
  const int type = schema ? schema->Properties().Type : -1;
  return type == VXPropertySchema::TypePath || type == VXPropertySchema::TypeFileName;
}

bool PropertyGridIsVisible(const VXProperty* property) {
  return property && property->Template() && !property->Template()->IsInternal() && !property->Template()->IsHidden();
}

}  // namespace

// The view takes the focus on a click: it makes the grid's context current too.
LRESULT VXPropertyXTPGridView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CXTPPropertyGridView::WindowProc(message, wParam, lParam);
  if (message == WM_SETFOCUS) PropertyGridSetContext(m_pOwner->GetAppContext());
  return result;
}

// ---- validators

bool VXPropertyXTPGridValidator::IsReadOnly(VXPropertyXTPGridItem* pItem) {
  return pItem && (pItem->GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) != 0;
}

bool VXPropertyXTPGridValidator::IsVisible(VXPropertyXTPGridItem* pItem) {
  return pItem && PropertyGridIsVisible(pItem->GetProperty());
}

// ---- the drop-down list

VXPropertyXTPGridInplaceList::VXPropertyXTPGridInplaceList()
    : m_pToolTipContext(std::make_unique<CXTPToolTipContext>()) {
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()); app && app->GetAppSettings())
    app->GetAppSettings()->InitToolTipContext(m_pToolTipContext.get(), false);
}

VXPropertyXTPGridInplaceList::~VXPropertyXTPGridInplaceList() = default;

INT_PTR VXPropertyXTPGridInplaceList::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const auto* row = dynamic_cast<const VXPropertyXTPGridItem*>(GetItem());
  const VXProperty* property = row ? row->GetProperty() : nullptr;
  BOOL outside = TRUE;
  const UINT index = m_hWnd ? ItemFromPoint(point, outside) : 0;
  if (!property || !property->Template() || outside ||
      index >= property->Template()->Properties().Choices.size())
    return CXTPPropertyGridInplaceList::OnToolHitTest(point, pTI);
  CRect entry;
  GetItemRect(static_cast<int>(index), &entry);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, entry, static_cast<INT_PTR>(index) + 1,
                                     property->Template()->Properties().Choices[index].ExtraText);
  return static_cast<INT_PTR>(index) + 1;
}

BOOL VXPropertyXTPGridInplaceList::PreTranslateMessage(MSG* pMsg) {
  if (m_hWnd) m_pToolTipContext->FilterToolTipMessage(this, pMsg);
  return CXTPPropertyGridInplaceList::PreTranslateMessage(pMsg);
}

// ---- the paint manager

VXPropertyXTPGridPaintManager::VXPropertyXTPGridPaintManager(VXPropertyXTPGrid* pGrid)
    : CXTPPropertyGridOfficeXPTheme(pGrid), m_pOwnerGrid(pGrid) {}

void VXPropertyXTPGridPaintManager::FillPropertyGridView(CDC* pDC, CRect rcClient) {
  switch (m_pOwnerGrid->GetColorScheme()) {
    case VXPropertyXTPGrid::eSchemeDark:
      pDC->FillSolidRect(&rcClient, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, m_clrBack));
      return;
    case VXPropertyXTPGrid::eSchemeLight:
      pDC->FillSolidRect(&rcClient, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundLight, m_clrBack));
      return;
    default:
      CXTPPropertyGridOfficeXPTheme::FillPropertyGridView(pDC, rcClient);
  }
}

COLORREF VXPropertyXTPGridPaintManager::GetItemTextColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) {
  const COLORREF theme = CXTPPropertyGridOfficeXPTheme::GetItemTextColor(pItem, bValuePart);
  auto* row = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (row && row->GetKind() == VXPropertyXTPGridItem::eKindGroup) return m_pOwnerGrid->GetHeaderTextColor();
  if (row && row->GetProperty() && (row->GetTemplateOptions() & VXPropertyXTPGrid::kOptionHighlight))
    return static_cast<COLORREF>(row->GetProperty()->Template()->Properties().ExtraValue1);
  const bool readOnly = pItem && pItem->GetReadOnly();
  switch (m_pOwnerGrid->GetColorScheme()) {
    case VXPropertyXTPGrid::eSchemeDark:
      return readOnly ? CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDarkReadOnly, kPropertyGridDarkReadOnly)
                      : CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kPropertyGridDarkText);
    case VXPropertyXTPGrid::eSchemeLight:
      return CAppSettings::ColorOf(
          readOnly ? CAppSettings::ePrefPanelTextLightReadOnly : CAppSettings::ePrefPanelTextLight, theme);
    default:
      return theme;
  }
}

COLORREF VXPropertyXTPGridPaintManager::GetItemBackColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) {
  const COLORREF theme = CXTPPropertyGridOfficeXPTheme::GetItemBackColor(pItem, bValuePart);
  auto* row = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (row && row->GetKind() == VXPropertyXTPGridItem::eKindGroup) return m_pOwnerGrid->GetHeaderBackColor();
  if (row && row->GetProperty() && (row->GetTemplateOptions() & VXPropertyXTPGrid::kOptionBackColor))
    return static_cast<COLORREF>(row->GetProperty()->Template()->Properties().ExtraValue2);
  switch (m_pOwnerGrid->GetColorScheme()) {
    case VXPropertyXTPGrid::eSchemeDark:
      return CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, theme);
    case VXPropertyXTPGrid::eSchemeLight:
      return CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundLight, theme);
    default:
      return theme;
  }
}

HFONT VXPropertyXTPGridPaintManager::GetItemFont(CXTPPropertyGridItem* pItem, BOOL bValuePart) {
  auto* row = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (row && row->GetKind() == VXPropertyXTPGridItem::eKindGroup) return GetBoldFont();
  return CXTPPropertyGridOfficeXPTheme::GetItemFont(pItem, bValuePart);
}

// ---- the grid

VXPropertyXTPGrid::VXPropertyXTPGrid()
    : m_pImageSource(std::make_unique<VXPIP>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pOwnSchemas(std::make_unique<VXPropertySchemaContainer>()),
      m_pOwnProperties(std::make_unique<VXPropertyContainer>(kOwnContainerId)) {
  SetVariableItemsHeight(TRUE);
  SetHelpHeight(kDefaultHelpHeight);
  SetInplaceList(new VXPropertyXTPGridInplaceList());
  m_pHotKeys->AddAccel(ID_EDIT_COPY);
  for (const int id : {0, 1})
    m_pOwnSchemas->AddTemplate(std::make_shared<VXPropertySchema>(id, u"", VXPropertySchema::TypeColor,
                                                                  VXPropertySchema::FlagInternal, 0, u"", u""));
  m_pOwnProperties->AddProperties(m_pOwnSchemas.get());
}

// The rows name the validators and the delegate: they go first.
VXPropertyXTPGrid::~VXPropertyXTPGrid() {
  if (m_hWnd) DestroyWindow();
  ResetContent();
  m_pAutoCompleteEdit.reset();
  m_validators.clear();
  m_pImageSource.reset();
  m_pDelegate.reset();
  m_pHotKeys.reset();
  m_pOwnProperties.reset();
  m_pOwnSchemas.reset();
}

BOOL VXPropertyXTPGrid::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CXTPPropertyGrid::PreCreateWindow(cs);
}

// The header colours start from the theme's category colours.
BOOL VXPropertyXTPGrid::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle) {
  if (!CXTPPropertyGrid::Create(rect, pParentWnd, nID, dwListStyle)) {
    m_pOwnView = nullptr;
    return FALSE;
  }
  auto* paint = new VXPropertyXTPGridPaintManager(this);
  SetCustomTheme(paint);
  if (VXProperty* text = m_pOwnProperties->GetProperty(0))
    text->SetColor(static_cast<DWORD>(CRKPaintManager::LightenColor(paint->m_clrCategoryFore, kPropertyGridHeaderTextLighter)));
  if (VXProperty* back = m_pOwnProperties->GetProperty(1))
    back->SetColor(static_cast<DWORD>(CRKPaintManager::LightenColor(paint->m_clrFace, kPropertyGridHeaderBackLighter)));
  EnableMarkup(TRUE);
  return TRUE;
}

COLORREF VXPropertyXTPGrid::GetHeaderTextColor() const {
  const VXProperty* text = m_pOwnProperties->GetProperty(0);
  if (text && !text->IsNull()) return static_cast<COLORREF>(text->GetColor());
  return GetPaintManager() ? GetPaintManager()->m_clrCategoryFore : COLORREF{};
}

COLORREF VXPropertyXTPGrid::GetHeaderBackColor() const {
  const VXProperty* back = m_pOwnProperties->GetProperty(1);
  if (back && !back->IsNull()) return static_cast<COLORREF>(back->GetColor());
  return GetPaintManager() ? GetPaintManager()->m_clrFace : COLORREF{};
}

CXTPPropertyGridView* VXPropertyXTPGrid::CreateView() const {
  m_pOwnView = new VXPropertyXTPGridView(this);
  return m_pOwnView;
}

bool VXPropertyXTPGrid::HasView() const { return m_hWnd && m_pOwnView && m_pOwnView->m_hWnd; }

LRESULT VXPropertyXTPGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) ApplyAppContext();
  return CXTPPropertyGrid::WindowProc(message, wParam, lParam);
}

void VXPropertyXTPGrid::ApplyAppContext() { PropertyGridSetContext(m_nAppContext); }

// An open in-place edit keeps its own copy key (its selected text).
BOOL VXPropertyXTPGrid::PreTranslateMessage(MSG* pMsg) {
  const CXTPPropertyGridInplaceEdit* edit = GetInplaceEdit();
  const bool editing = edit && edit->m_hWnd && ::GetFocus() == edit->m_hWnd;
  if (m_hWnd && m_pHotKeys && !editing && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, m_hWnd))
    return TRUE;
  return CXTPPropertyGrid::PreTranslateMessage(pMsg);
}

void VXPropertyXTPGrid::SetColorScheme(int nScheme, bool bRepaint) {
  m_nColorScheme = nScheme;
  if (bRepaint && m_hWnd) Refresh();
}

void VXPropertyXTPGrid::SetDelegate(VXPropertyGridDelegateBase* pDelegate) { m_pDelegate.reset(pDelegate); }

bool VXPropertyXTPGrid::CallDelegate(VXPropertyXTPGridItem* pItem, CXTPPropertyGridInplaceButton* pButton) {
  if (!m_pDelegate || !pButton) return false;
  const int button = pButton->GetID() == XTP_ID_PROPERTYGRID_EXPANDBUTTON ? 0 : 1;
  VXPropertyGridButtonRecord record;
  const bool wasBusy = m_bBusy;
  m_bBusy = true;
  const bool taken = m_pDelegate->OnButton(button, pItem, &record);
  m_bBusy = wasBusy;
  if (taken && m_hWnd) Refresh();
  return taken;
}

// A path is shown, and copied, as the person reads it.
CString VXPropertyXTPGrid::ValueText(const VXProperty& property, int nElement) {
  if (property.IsNull()) return CString();
  if (nElement >= 0 && static_cast<size_t>(nElement) >= property.Data().size()) return CString();
  // One element needs no list separator (a look-up in the locale per row).
  if (nElement < 0 && property.Data().size() == 1) nElement = 0;
  const CString text = nElement >= 0 ? property.ToString(property.Data()[static_cast<size_t>(nElement)], nullptr, nullptr)
                                     : property.ToString(nullptr, nullptr, -1);
  return PropertyGridIsPath(property) ? ShownPath(text) : text;
}

void VXPropertyXTPGrid::SetupRow(VXPropertyXTPGridItem* pItem) { pItem->Setup(); }

// Headings first, in the order their groups first occur, so that they come
// before the group-less rows.
void VXPropertyXTPGrid::AddRows(CXTPPropertyGridItem* pCategory, VXPropertyContainer* pContainer, bool bExpandAll) {
  std::map<CString, CXTPPropertyGridItem*> headings;
  for (VXProperty* property : pContainer->Properties()) {
    if (!PropertyGridIsVisible(property)) continue;
    const CString& group = property->Template()->Properties().Group;
    if (group.IsEmpty() || headings.count(group)) continue;
    auto* heading = new VXPropertyXTPGridItem(this, pContainer, nullptr, VXPropertyXTPGridItem::eKindGroup);
    pCategory->AddChildItem(heading);
    heading->SetCaption(group);
    SetupRow(heading);
    if (bExpandAll) heading->Expand();
    headings[group] = heading;
  }
  for (VXProperty* property : pContainer->Properties()) {
    if (!PropertyGridIsVisible(property)) continue;
    property->SetModified(false);
    const std::shared_ptr<VXPropertySchema>& schema = property->Template();
    auto* item = new VXPropertyXTPGridItem(this, pContainer, property, VXPropertyXTPGridItem::eKindProperty);
    const auto heading = headings.find(schema->Properties().Group);
    (heading != headings.end() ? heading->second : pCategory)->AddChildItem(item);
    SetupRow(item);
    if (!schema->IsArray()) continue;
    for (size_t element = 0; element < property->Data().size(); ++element) {
      auto* child = new VXPropertyXTPGridItem(this, pContainer, property, VXPropertyXTPGridItem::eKindArrayElement,
                                              static_cast<int>(element));
      item->AddChildItem(child);
      SetupRow(child);
    }
  }
}

// A lone container is shown without its category: the grid's unsorted
// order lists the categories' rows alone.
void VXPropertyXTPGrid::LoadContainers(const std::vector<VXPropertyContainer*>& containers, bool bExpandAll) {
  if (!HasView() || m_bBusy) return;
  SendMessage(WM_SETREDRAW, FALSE, 0);
  UpdateContext context;
  BeginUpdate(context);
  ResetContent();
  std::vector<VXPropertyContainer*> shown;
  for (VXPropertyContainer* container : containers)
    if (container) shown.push_back(container);
  const bool lone = shown.size() == 1;
  for (VXPropertyContainer* container : shown) {
    CXTPPropertyGridItem* category =
        AddCategory(container->Name().GetString(), lone ? new VXPropertyXTPGridHelper::CNoIdentCat() : nullptr);
    if (category) AddRows(category, container, bExpandAll);
  }
  if (lone) {
    if (!m_bSortForced) m_sortBeforeForce = GetPropertySort();
    m_bSortForced = true;
    SetPropertySort(xtpGridSortNoSort);
  } else if (m_bSortForced) {
    if (GetPropertySort() == xtpGridSortNoSort) SetPropertySort(m_sortBeforeForce);
    m_bSortForced = false;
  }
  RefreshValidators();
  // Inside the bracket: each expansion outside it would rebuild the view.
  if (bExpandAll)
    for (int i = 0; i < GetCategories()->GetCount(); ++i) GetCategories()->GetAt(i)->Expand();
  EndUpdate(context);
  // The rows are placed now: the wrapped ones take their height.
  UpdateRowHeights();
  Refresh();
  // Painted with the next paint, as for any invalidated window.
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate();
  GetGridView().Invalidate();
}

// One validator per container id: the same object again changes nothing,
// another replaces (and frees) the first.
void VXPropertyXTPGrid::AddValidator(VXPropertyXTPGridValidator* pValidator) {
  if (!pValidator) return;
  std::unique_ptr<VXPropertyXTPGridValidator> owned(pValidator);
  // One without a container rules no row.
  if (!pValidator->GetContainer()) return;
  std::unique_ptr<VXPropertyXTPGridValidator>& slot = m_validators[pValidator->GetContainer()->ID()];
  if (slot.get() == pValidator) {
    (void)owned.release();
    return;
  }
  slot = std::move(owned);
  if (m_hWnd) pValidator->Refresh();
}

VXPropertyXTPGridValidator* VXPropertyXTPGrid::GetValidator(const VXPropertyContainer* pContainer) const {
  if (!pContainer) return nullptr;
  const auto found = m_validators.find(pContainer->ID());
  return found != m_validators.end() ? found->second.get() : nullptr;
}

void VXPropertyXTPGrid::RefreshValidators() {
  for (const auto& [id, validator] : m_validators) validator->Refresh();
}

VXPropertyXTPGridItem* VXPropertyXTPGrid::FindItemByIDUnder(CXTPPropertyGridItem* pItem, int nPropertyId) const {
  if (!pItem) return nullptr;
  auto* row = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (row && !row->IsCategory() && row->GetProperty() && row->GetProperty()->Template() &&
      row->GetProperty()->Template()->ID() == nPropertyId)
    return row;
  for (int i = 0; i < pItem->GetChilds()->GetCount(); ++i)
    if (VXPropertyXTPGridItem* found = FindItemByIDUnder(pItem->GetChilds()->GetAt(i), nPropertyId)) return found;
  return nullptr;
}

// Over the grid's categories rather than the view's rows: a collapsed
// category of a lone container has no rows in the view.
VXPropertyXTPGridItem* VXPropertyXTPGrid::FindItemByID(int nPropertyId) const {
  auto* self = const_cast<VXPropertyXTPGrid*>(this);
  for (int i = 0; i < self->GetCategories()->GetCount(); ++i)
    if (VXPropertyXTPGridItem* found = FindItemByIDUnder(self->GetCategories()->GetAt(i), nPropertyId)) return found;
  return nullptr;
}

void VXPropertyXTPGrid::UpdateItemValue(CXTPPropertyGridItem* pItem) {
  auto* item = dynamic_cast<VXPropertyXTPGridItem*>(pItem);
  if (!item || item->GetGrid() != this || !item->GetProperty()) return;
  item->SetValue(ValueText(*item->GetProperty(), item->GetElement()));
}

void VXPropertyXTPGrid::FocusItem(CXTPPropertyGridItem* pItem, bool bEdit) {
  if (!m_hWnd || !pItem || pItem->GetGrid() != this) return;
  SetFocus();
  pItem->Select();
  if (!bEdit || !EditSelectedItem()) return;
  CXTPPropertyGridInplaceEdit* edit = GetInplaceEdit();
  if (!edit || !edit->m_hWnd) return;
  edit->SetFocus();
  edit->SetSel(0, -1);
  edit->SendMessage(EM_SCROLLCARET, 0, 0);
}

void VXPropertyXTPGrid::GetAutoCompleteWords(VXPropertyXTPGridItem* pItem, std::vector<CString>& words) {
  if (!pItem) return;
  if ((pItem->GetTemplateOptions() & (kOptionAutoComplete | kOptionAutoCompleteWords)) && pItem->GetProperty())
    for (const VXPropertySchema::SStringChoiceItem& choice : pItem->GetProperty()->Template()->Properties().Choices)
      words.push_back(choice.Text);
  pItem->SetAutoCompleteWordsLoaded(true);
}

bool VXPropertyXTPGrid::HasAutoCompleteWords(VXPropertyXTPGridItem* pItem) {
  return pItem && pItem->AutoCompleteWordsLoaded();
}

VXPropertyGridAutoCompleteEdit* VXPropertyXTPGrid::GetAutoCompleteEdit() {
  if (!m_pAutoCompleteEdit) m_pAutoCompleteEdit = std::make_unique<VXPropertyGridAutoCompleteEdit>();
  return m_pAutoCompleteEdit.get();
}

CXTPPropertyGridItem* VXPropertyXTPGrid::FindItemByCaption(const CString& strText, bool bMatchCase, bool bWhole) {
  if (!HasView()) return nullptr;
  const CXTPPropertyGridView& view = GetGridView();
  const int count = view.GetCount();
  if (count == 0) return nullptr;
  CString wanted(strText);
  if (!bMatchCase) wanted.MakeUpper();
  int selected = -1;
  for (int i = 0; i < count && selected < 0; ++i)
    if (view.GetItem(i) == GetSelectedItem()) selected = i;
  if (selected < 0) {
    view.GetItem(0)->Select();
    selected = 0;
  }
  const auto matches = [&](int index) {
    CString caption = view.GetItem(index)->GetCaption();
    if (!bMatchCase) caption.MakeUpper();
    return bWhole ? caption == wanted : caption.Find(wanted.GetString()) >= 0;
  };
  for (int i = selected + 1; i < count; ++i)
    if (matches(i)) return view.GetItem(i);
  for (int i = 0; i < count; ++i)
    if (matches(i)) return view.GetItem(i);
  return nullptr;
}

// Categories and headings have no value, and a masked row's clear text
// never leaves the grid.
bool VXPropertyXTPGrid::CanCopySelected() const {
  CXTPPropertyGridItem* item = GetSelectedItem();
  if (!item || item->IsCategory() || m_nCopyMode == eCopyNone) return false;
  if (auto* row = dynamic_cast<VXPropertyXTPGridItem*>(item)) {
    if (row->GetKind() == VXPropertyXTPGridItem::eKindGroup) return false;
    if (row->GetTemplateOptions() & kOptionPassword) return false;
  }
  return true;
}

bool VXPropertyXTPGrid::CopySelected() {
  if (!CanCopySelected()) return false;
  CXTPPropertyGridItem* item = GetSelectedItem();
  CString text = item->GetViewValue();
  if (m_nCopyMode == eCopyCaptionAndValue) text = item->GetCaption() + u"\t" + text;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr) return clipboard->CopyText(text);
  VXClipboardManager own(this);
  return own.CopyText(text);
}

BOOL VXPropertyXTPGrid::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nID == ID_EDIT_COPY && nCode == CN_UPDATE_COMMAND_UI_CODE && pExtra) {
    static_cast<CCmdUI*>(pExtra)->Enable(CanCopySelected() ? TRUE : FALSE);
    return TRUE;
  }
  if (nID == ID_EDIT_COPY && nCode == CN_COMMAND && m_nCopyMode != eCopyNone) {
    if (!pHandlerInfo) CopySelected();
    return TRUE;
  }
  return CXTPPropertyGrid::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT VXPropertyXTPGrid::SendNotifyMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == XTP_PGN_INPLACEBUTTONDOWN && m_bButtonOwnerAsked) return 0;
  const LRESULT result = CXTPPropertyGrid::SendNotifyMessage(wParam, lParam);
  if (wParam == XTP_PGN_ITEMVALUE_CHANGED)
    if (auto* row = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
        row && !row->IsCategory() && row->GetProperty())
      row->GetProperty()->SetModified(true);
  RefreshValidators();
  return result;
}

void VXPropertyXTPGrid::Reposition(int cx, int cy) {
  CXTPPropertyGrid::Reposition(cx, cy);
  UpdateRowHeights();
}

void VXPropertyXTPGrid::UpdateRowHeights() {
  if (!HasView()) return;
  const CXTPPropertyGridView& view = GetGridView();
  for (int i = 0; i < view.GetCount(); ++i) {
    auto* row = dynamic_cast<VXPropertyXTPGridItem*>(view.GetItem(i));
    if (row && !row->IsCategory() && (row->GetTemplateOptions() & (kOptionWordWrap | kOptionThumbnail)))
      row->UpdateHeight();
  }
}
