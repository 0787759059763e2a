// CViewPaneFileWndContainerRelations: the strip's making, sizing, focus,
// events and settings, and the preview of its current file (see its
// header).
#include "src/app/filewnd/ViewPaneFileWndContainerRelations.h"

#include <utility>

#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPDockingPane.h"

namespace {

// Hosts one strip of thumbnails in a side pane and links its current file to the preview. The
// constructor makes the strip object with its mode; its window follows in CreateHosted, so methods
// that can run before or after that window's life test GetSafeHwnd. Sizes, focus and application
// events are passed down to the strip, while its own message comes back up through
// OnThumbWndMessage. Settings are stored before the window goes.
const UINT kRelationsPaneThumbWndMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXThumbWndMsg);

}  // namespace

// The registered message entry keeps the address of its variable, not its value, so
// kRelationsPaneThumbWndMessage has to be a lasting variable and cannot be a literal.
BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerRelations, CViewPaneFileWndContainerBase)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(kRelationsPaneThumbWndMessage, OnThumbWndMessage)
END_MESSAGE_MAP()

CViewPaneFileWndContainerRelations::CViewPaneFileWndContainerRelations(UINT nPaneID, UINT nMode,
                                                                       const char16_t* pszTitleID,
                                                                       const char16_t* pszEmptyTextID,
                                                                       std::vector<SStripOption> options)
    : CViewPaneFileWndContainerBase(static_cast<int>(nPaneID)),
      m_pStrip(std::make_unique<CRelationsThumbWnd>(nMode)),
      m_pszTitleID(pszTitleID),
      m_pszEmptyTextID(pszEmptyTextID),
      m_options(std::move(options)) {}

// Defaulted here, where the strip's full class is known, as its unique_ptr needs it to delete the
// object.
CViewPaneFileWndContainerRelations::~CViewPaneFileWndContainerRelations() = default;

CString CViewPaneFileWndContainerRelations::ResourceString(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the id itself is returned, so a text is shown in any case.
  return resources ? resources->GetString(pszID) : CString(pszID);
}

CString CViewPaneFileWndContainerRelations::TitleFor(const CString& strTitle, size_t nFiles) {
  // One file or none leaves the title plain. Three files turn "Name" into "Name (3)", the number
  // written by the locale.
  if (nFiles < 2) return strTitle;
  CString title;
  title.Format(u"%s (%s)", strTitle.GetString(), VXNLSLocale().Number(static_cast<unsigned int>(nFiles)).GetString());
  return title;
}

// The strip reads its stored options while it is created; the forced ones
// are the pane's own choice.
void CViewPaneFileWndContainerRelations::CreateHosted() {
  CRect client;
  GetClientRect(&client);
  // A failed creation leaves the object without a window, and the GetSafeHwnd tests elsewhere then
  // skip it.
  if (!m_pStrip->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDStrip)) return;
  CRelationsThumbWnd::CProperties& properties = m_pStrip->GetProperties();
  for (const SStripOption& option : m_options)
    if (VXProperty* property = properties.VXPGetProperty(option.nProperty)) property->SetBool(option.bOn);
  SetEmptyText(m_pszEmptyTextID);
  // Created with an empty rectangle and sized last, so that the forced options and the empty text
  // are set before the strip gets its real area.
  m_pStrip->MoveWindow(client);
}

UINT CViewPaneFileWndContainerRelations::FocusedFileId() const {
  VXFileWndContainerBase* container = GetFileWndContainer();
  return container ? container->GetFocusedFileId() : 0;
}

void CViewPaneFileWndContainerRelations::ShowSet(const std::vector<UINT>& fileIds, UINT nReferenceFile) {
  m_pStrip->SetReferenceFile(nReferenceFile);
  m_pStrip->SetItems(fileIds, false);
}

void CViewPaneFileWndContainerRelations::EmptyStrip() {
  // Can be called before the strip has a window; there is then nothing to empty.
  if (!m_pStrip->GetSafeHwnd()) return;
  m_pStrip->SetReferenceFile(0);
  m_pStrip->SetItems({}, false);
  m_pStrip->RecalcLayout(false);
}

void CViewPaneFileWndContainerRelations::SetEmptyText(const char16_t* pszTextID) {
  // The text is looked up once and stored as a string, so showing another one needs a new call.
  if (VXProperty* text = m_pStrip->GetProperties().VXPGetProperty(VXThumbWnd::ePropEmptyText))
    text->SetString(ResourceString(pszTextID));
}

void CViewPaneFileWndContainerRelations::SetTitle(const CString& strTitle) {
  // Without a docking pane the title is dropped, not kept for later.
  if (CXTPDockingPane* pane = GetPane()) pane->SetTitle(strTitle);
}

CString CViewPaneFileWndContainerRelations::PlainTitle() const { return ResourceString(m_pszTitleID); }

void CViewPaneFileWndContainerRelations::StoreLayout() {
  if (m_pStrip->GetSafeHwnd()) m_pStrip->StoreSettings();
}

void CViewPaneFileWndContainerRelations::Reload() { RedrawNow(); }

int CViewPaneFileWndContainerRelations::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (m_pStrip->GetSafeHwnd()) m_pStrip->OnAppEvent(event);
  return 0;
}

void CViewPaneFileWndContainerRelations::OnSize(UINT nType, int cx, int cy) {
  CViewPaneFileWndContainerBase::OnSize(nType, cx, cy);
  // The strip fills the client area from its top left corner, and TRUE repaints it at once.
  if (m_pStrip->GetSafeHwnd()) m_pStrip->MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneFileWndContainerRelations::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneFileWndContainerBase::OnSetFocus(pOldWnd);
  // The focus goes on to the strip, so the keyboard works on the thumbnails and not on the empty
  // host.
  if (m_pStrip->GetSafeHwnd()) m_pStrip->SetFocus();
}

void CViewPaneFileWndContainerRelations::OnDestroy() {
  // Stored before the base runs. A parent gets WM_DESTROY ahead of its children, so the strip's
  // window still exists here, and StoreLayout needs it.
  StoreLayout();
  CViewPaneFileWndContainerBase::OnDestroy();
}

// The strip's current file is shown in the preview as chosen, the file
// window's focus left alone.
LRESULT CViewPaneFileWndContainerRelations::OnThumbWndMessage(WPARAM wParam, LPARAM) {
  VXFileWndContainerBase* container = GetFileWndContainer();
  VXFileWndDatabaseView* view = container ? container->GetDatabaseView() : nullptr;
  // A wParam other than 0 is another kind of notice and is left alone, as is any notice while no
  // database view is there.
  if (wParam != 0 || !view) return 0;
  // The cast gives null when the preview pane is absent, and the choice is then ignored. Passing
  // true keeps the file as the explicit one until a call to ShowFile with false replaces it.
  if (auto* preview = dynamic_cast<CViewPaneFileWndContainerPreviewDX*>(view->GetPane(VXFileWndPane::ePanePreview)))
    preview->ShowFile(m_pStrip->GetCurrentKey(), true);
  return 0;
}
