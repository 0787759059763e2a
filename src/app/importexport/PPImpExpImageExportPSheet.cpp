// The image export sheet (see PPImpExpImageExportPSheet.h).
#include "src/app/importexport/PPImpExpImageExportPSheet.h"

#include "sq/VXSettingsStore.h"
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "src/app/importexport/PPImpExpImageExportDims.h"
#include "src/app/importexport/PPImpExpImageExportEffects.h"
#include "src/app/importexport/PPImpExpImageExportFormat.h"
#include "src/app/importexport/PPImpExpImageExportImgOverlays.h"
#include "src/app/importexport/PPImpExpImageExportPages.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPPropertySheet.h"

namespace {

// Builds the sheet's pages once, runs them modally and turns an OK into stored presets. The
// presets page holds the current preset; a change there comes back through OnPresetChanged, which
// reloads the pages that have windows. ApplyPages carries edits the other way, over a clone, so
// that a page's refusal leaves the preset as it was. On closing, OnDestroy collects while the page
// windows still exist and leaves the result in m_pResultPreset, and DoModal stores that once the
// base's loop has returned.
CString ExportSheetName() {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(u"VXR_IMPEXP_IMAGEEXPORT_NAME") : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(CPPImpExpImageExportPSheet, CRKPropertySheetBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPPImpExpImageExportPSheet::CPPImpExpImageExportPSheet(CRKIEManager* pManager,
                                                       const SExecutionContext* pSource,
                                                       const std::vector<UINT>* pFileIds, CWnd* pParentWnd)
    : CRKPropertySheetBase(ExportSheetName().GetString(), pParentWnd, 0),
      m_pManager(pManager),
      m_pSource(pSource),
      m_pFileIds(pFileIds) {
  m_strPlacementKey = kPlacementKey;
  m_bStorePlacement = true;
  // Each page must sit at its EPage index: GetCurrentPreset casts slot 0 to the presets page
  // without a check, and DoModal adds the pages in array order.
  m_pages[ePagePresets] = std::make_unique<CPPImpExpImageExportPresets>(this);
  m_pages[ePageDims] = std::make_unique<CPPImpExpImageExportDims>(this);
  m_pages[ePageFormat] = std::make_unique<CPPImpExpImageExportFormat>(this);
  m_pages[ePageOutput] = std::make_unique<CPPImpExpImageExportOutput>(this);
  m_pages[ePageCanvas] = std::make_unique<CPPImpExpImageExportCanvas>(this);
  m_pages[ePageBorders] = std::make_unique<CPPImpExpImageExportBorders>(this);
  m_pages[ePageText] = std::make_unique<CPPImpExpImageExportText>(this);
  m_pages[ePageImgOverlays] = std::make_unique<CPPImpExpImageExportImgOverlays>(this);
  m_pages[ePageEffects] = std::make_unique<CPPImpExpImageExportEffects>(this);
  m_pages[ePageMD] = std::make_unique<CPPImpExpImageExportMD>(this);
  m_pages[ePagePreview] = std::make_unique<CPPImpExpImageExportPreview>(this);
}

CPPImpExpImageExportPSheet::~CPPImpExpImageExportPSheet() {
  // The window goes first, because OnDestroy still reads the pages; with the pages reset before
  // it, there would be no current preset to ask for.
  if (m_hWnd) DestroyWindow();
  for (auto& page : m_pages) page.reset();
}

VXResManager* CPPImpExpImageExportPSheet::GetResManager() const { return CRKResManager::Instance(); }

// Index 10 gives the preview page; -1 and 11 give null.
CPPImpExpImageExportBase* CPPImpExpImageExportPSheet::GetExportPage(int nIndex) const {
  return nIndex >= 0 && nIndex < kPageCount ? m_pages[static_cast<size_t>(nIndex)].get() : nullptr;
}

CString CPPImpExpImageExportPSheet::MakeCaption(const CString& strPresetName) {
  const CString name = ExportSheetName();
  if (strPresetName.IsEmpty()) return name;
  CString caption;
  caption.Format(u"%s: '%s'", name.GetString(), strPresetName.GetString());
  return caption;
}

INT_PTR CPPImpExpImageExportPSheet::DoModal() {
  SetResizable(TRUE);
  // The pages belong to the sheet object, not to one run, so a second DoModal adds only those the
  // sheet does not hold yet.
  for (auto& page : m_pages)
    if (GetPageIndex(page.get()) < 0) AddPage(page.get());
  auto* navigator = new CXTPPropertyPageListNavigator;
  navigator->SetListTheme(kListTheme);
  navigator->SetListWidth(kListWidth);
  SetNavigator(navigator);
  // The page shown last is remembered (OnDestroy), but the sheet always
  // opens on the presets: the pages read the preset chosen there.
  m_pResultPreset.reset();
  m_strResultName.Empty();
  const INT_PTR result = CRKPropertySheetBase::DoModal();
  // OnDestroy has run by now and filled m_pResultPreset. It stays null, and nothing is stored
  // here, when the pages refused or there was no current preset.
  if (result == IDOK && m_pResultPreset && m_pManager) m_pManager->StorePreset(*m_pResultPreset);
  if (result != IDOK) m_pResultPreset.reset();
  return result;
}

BOOL CPPImpExpImageExportPSheet::OnInitDialog() {
  CRKPropertySheetBase::OnInitDialog();
  LoadWindowPlacement();
  return TRUE;
}

BOOL CPPImpExpImageExportPSheet::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The preset belongs to the presets page; the pointer is good only until that page fills its list
// again or is destroyed.
CPPImpExpImageExportPSheet::SMyPreset* CPPImpExpImageExportPSheet::GetCurrentPreset() const {
  const auto* presets = static_cast<const CPPImpExpImageExportPresets*>(m_pages[ePagePresets].get());
  return presets ? presets->GetCurrentPreset() : nullptr;
}

void CPPImpExpImageExportPSheet::OnPresetChanged() {
  const SMyPreset* current = GetCurrentPreset();
  if (m_hWnd) SetWindowText(MakeCaption(current ? current->strName : CString()));
  for (auto& page : m_pages)
    if (page && page->GetSafeHwnd()) page->LoadFromPreset();
}

bool CPPImpExpImageExportPSheet::ApplyPages(SMyPreset* pPreset, bool bStore) {
  if (!pPreset) return false;
  // The pages write one after another into the same copy, so a later page sees what the earlier
  // ones wrote.
  std::unique_ptr<SMyPreset> copy(static_cast<SMyPreset*>(pPreset->Clone()));
  bool any = false, result = true;
  for (auto& page : m_pages) {
    if (!page || !page->GetSafeHwnd()) continue;
    any = true;
    if (!page->SaveToPreset(copy.get())) {
      result = false;
      break;
    }
  }
  // Without a single page window nothing was collected, which counts as failure and not as an
  // empty success.
  if (!any) return false;
  if (result) {
    if (bStore && m_pManager) m_pManager->StorePreset(*copy);
    // Only the options are copied back: the preset object stays the same one, so the presets
    // page's pointers to it remain valid.
    pPreset->options = copy->options;
  }
  return result;
}

// The two resolutions stand at the ends of the list with four ints between them; a swapped pair
// would compile without complaint.
void CPPImpExpImageExportPSheet::NotifyUnitChange(float fOldResolution, int nOldUnit, int nOldResolutionUnit,
                                                  int nNewUnit, int nNewResolutionUnit, float fNewResolution) {
  for (auto& page : m_pages)
    if (page && page->GetSafeHwnd())
      page->OnUnitChange(fOldResolution, nOldUnit, nOldResolutionUnit, nNewUnit, nNewResolutionUnit, fNewResolution);
}

// WM_DESTROY reaches the sheet before its child windows, so the pages can still be read here. The
// base's handler therefore comes last.
void CPPImpExpImageExportPSheet::OnDestroy() {
  if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetInt32UM(kLastPageKey, GetActiveIndex());
  m_strResultName.Empty();
  // Only OK keeps the edits: a Cancel (or a close) throws them away.
  SMyPreset* current = m_nModalResult == IDOK ? GetCurrentPreset() : nullptr;
  if (current && m_pManager && ApplyPages(current, true)) {
    std::unique_ptr<CRKImportExport::SPreset> unnamed(m_pManager->GetPreset(CRKIEImageExport::kModuleId, CString()));
    // Ownership moves only after the cast succeeded; a preset of another type stays with the
    // unique_ptr and is deleted by it.
    if (auto* own = dynamic_cast<SMyPreset*>(unnamed.get())) {
      unnamed.release();
      m_pResultPreset.reset(own);
      own->options = current->options;
      m_strResultName = current->strName;
    }
  }
  CRKPropertySheetBase::OnDestroy();
}
