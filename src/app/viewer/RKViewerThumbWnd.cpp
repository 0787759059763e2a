// CRKViewerThumbWnd (RKViewerThumbWnd.h): the viewer's strip with its
// colours, stored options, tips, overlays, context menu and commands.
#include "src/app/viewer/RKViewerThumbWnd.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr const char16_t* kViewerThumbSource = u"RKViewerThumbWnd";
// The base's one option container.
constexpr int kViewerThumbOptions = 0;
// The tips' variable contexts: the engine's and the application's.
constexpr DWORD kViewerThumbContexts = 3;
// An event of this type makes OnAppEvent load the options and tip width again and refresh the
// strip. The variable context stays as it is, unlike on a settings change.
constexpr int kViewerThumbTipsChanged = 36;
constexpr LONG kViewerThumbPaneKeys[] = {45098, 45099};

// Null when there is no application object or it is of another class, so callers test the result
// before they use it.
COrvidaApp* ViewerThumbApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* ViewerThumbEngine() {
  COrvidaApp* app = ViewerThumbApp();
  return app ? app->GetEngine() : nullptr;
}

// An id that has no property is skipped silently, so a wrong id in the tables of ResetProperties
// shows up as an option that does not change.
void ViewerThumbSetBool(VXThumbWnd::CProperties& p, int id, bool on) {
  if (VXProperty* property = p.VXPGetProperty(id)) property->SetBool(on);
}

void ViewerThumbSetColor(VXThumbWnd::CProperties& p, int id, COLORREF color) {
  if (VXProperty* property = p.VXPGetProperty(id)) property->SetColor(static_cast<DWORD>(color));
}

// The fallback is taken in three cases: no viewer, no such property, or a property that holds
// null. A colour set in the viewer wins over it.
COLORREF ViewerThumbViewerColor(const CRKViewerWnd* viewer, int id, COLORREF fallback) {
  const VXProperty* property = viewer ? viewer->GetProperties().VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? COLORREF(property->GetColor()) : fallback;
}

// The option each view command toggles.
int ViewerThumbOptionOf(UINT command) {
  // Zero stands for "no option", and OnOptionCommand gives up on it. A new toggle needs a case
  // here as well as an id covered by a range in the message map.
  switch (command) {
    case CRKViewerThumbWnd::eCmdShowDetails:
      return VXThumbWnd::ePropSubclass2;
    case CRKViewerThumbWnd::eCmdShowMirror:
      return VXThumbWnd::ePropReflection;
    case CRKViewerThumbWnd::eCmdShowScrollBar:
      return VXThumbWnd::ePropScrollBar;
    case CRKViewerThumbWnd::eCmdShowIndex:
      return VXThumbWnd::ePropNumberOverlay;
    case CRKViewerThumbWnd::eCmdShowToolTip:
      return VXThumbWnd::ePropSubclass1;
    default:
      return 0;
  }
}

}  // namespace

// The tool tip toggle has a range of its own with a single id, because OnOptionCommand and
// OnUpdateOption take the command id as a parameter and a plain ON_COMMAND handler gets none.
BEGIN_MESSAGE_MAP(CRKViewerThumbWnd, VXThumbWnd)
ON_WM_CREATE()
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND_RANGE(CRKViewerThumbWnd::eCmdShowDetails, CRKViewerThumbWnd::eCmdShowIndex, OnOptionCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKViewerThumbWnd::eCmdShowDetails, CRKViewerThumbWnd::eCmdShowIndex, OnUpdateOption)
ON_COMMAND_RANGE(CRKViewerThumbWnd::eCmdShowToolTip, CRKViewerThumbWnd::eCmdShowToolTip, OnOptionCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKViewerThumbWnd::eCmdShowToolTip, CRKViewerThumbWnd::eCmdShowToolTip, OnUpdateOption)
ON_COMMAND(CRKViewerThumbWnd::eCmdCopy, OnCopy)
ON_UPDATE_COMMAND_UI(CRKViewerThumbWnd::eCmdCopy, OnUpdateCopy)
ON_COMMAND(CRKViewerThumbWnd::eCmdPasteAttributes, OnPasteAttributes)
ON_UPDATE_COMMAND_UI(CRKViewerThumbWnd::eCmdPasteAttributes, OnUpdatePasteAttributes)
ON_COMMAND(CRKViewerThumbWnd::eCmdGotoFolder, OnGotoFolder)
ON_UPDATE_COMMAND_UI(CRKViewerThumbWnd::eCmdGotoFolder, OnUpdateGotoFolder)
END_MESSAGE_MAP()

CRKViewerThumbWnd::CRKViewerThumbWnd(CRKViewerWnd* pViewer)
    : m_pViewer(pViewer),
      m_pTip(std::make_unique<CRKThumbTip>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pTipTemplates(std::make_unique<VXFileWndInfoTip>()) {
  for (LONG command : kViewerThumbPaneKeys) m_pHotKeys->AddAccel(command);
  // OnToolHitTest uses the context without a null test, so it has to exist from construction on.
  MakeVarContext();
}

// The window goes first, while the tip, keys and templates still exist, because destroying it
// sends messages that this class may still handle. Exceptions are logged and end here: one that
// left a destructor would terminate the program.
CRKViewerThumbWnd::~CRKViewerThumbWnd() {
  try {
    if (m_hWnd) DestroyWindow();
    m_pVarContext.reset();
    m_pTipTemplates.reset();
    m_pHotKeys.reset();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kViewerThumbSource);
  }
}

// The engine is looked up at this moment and handed to the new context, which replaces the old
// one. A pointer to the old context must not be kept across this call.
void CRKViewerThumbWnd::MakeVarContext() {
  m_pVarContext = std::make_unique<CRKVarContext>(ViewerThumbEngine(), kViewerThumbContexts);
}

// SaveProperties and ResetProperties both get their key here, so that options are read back from
// the place they were written to.
CString CRKViewerThumbWnd::SettingsKey() {
  return CRKWorkspaceManager::MakeSettingsKey(kSettingsIndex, kSettingsSuffix);
}

int CRKViewerThumbWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXThumbWnd::OnCreate(lpCreateStruct) == -1) return -1;
  UpdateTipWidth();
  COrvidaApp* app = ViewerThumbApp();
  // The application's general tip setup runs before the strip's own style and colours, so that the
  // values set below are the ones that stand.
  if (app && app->GetAppSettings()) app->GetAppSettings()->InitToolTipContext(m_pTip.get(), false);
  m_pTip->SetStyle(CRKThumbTip::kMarkupStyle);
  m_pTip->SetTipBkColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupBackground, RGB(50, 50, 50)));
  m_pTip->SetTipTextColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupText, RGB(200, 200, 200)));
  m_pHotKeys->LoadAccelFromMenu(kMenu, false);
  ResetProperties();
  // The callback holds a bare pointer to the strip, so it may run only while this object lives.
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedItems(); });
  return 0;
}

// The window map of the whole-program tests lists the pictures the strip
// shows, by file name, the current one selected.
std::vector<plat::ui::WindowMapPart> CRKViewerThumbWnd::MappedItems() const {
  std::vector<plat::ui::WindowMapPart> parts;
  for (const auto& item : GetItems()) {
    // A picture counts as shown when its centre lies inside the strip. One scrolled out by less
    // than half is still listed, one scrolled out further is not, and neither is an item without a
    // picture rectangle.
    if (item->m_rcImage.IsRectEmpty() || !GetStripRect().PtInRect(item->m_rcImage.CenterPoint())) continue;
    // The later of the two separators counts, and -1 means there is none. For "C:\a\b.jpg" the
    // result is 4 and the name starts at 5; for a bare "b.jpg" it is -1, so the name starts at 0
    // and is the whole text.
    const int slash = std::max(item->m_strText.ReverseFind(u'\\'), item->m_strText.ReverseFind(u'/'));
    parts.push_back({"viewerthumb", std::u16string(item->m_strText.Mid(slash + 1).view()), u"",
                     (item->m_dwFlags & eFlagCurrent) ? "selected" : "", item->m_rcImage});
  }
  return parts;
}

// ---- items

void CRKViewerThumbWnd::SetFiles(const std::vector<UINT>& ids) { SetItems(ids, false); }

// A refresh (the selection kept) takes the viewer's order: files moved by
// hand since the strip was filled stay where the user put them.
void CRKViewerThumbWnd::SetItems(const std::vector<UINT>& ids, bool bKeepSelection) {
  // A new list: the index of the last menu's item names another file now.
  if (!bKeepSelection) m_nContextItem = -1;
  // The ids passed in count for a new list, or when there is no viewer. On a refresh with a viewer
  // they are ignored and its own list is used.
  VXThumbWnd::SetItems(bKeepSelection && m_pViewer ? m_pViewer->GetFiles() : ids, bKeepSelection);
  if (!m_pViewer) return;
  for (const CRKViewerWnd::SViewerFile& file : m_pViewer->GetFileRecords()) {
    // The viewer's record flags are turned into the item flags that DrawItemOverlay tests; a file
    // that is both marked and moved gets both. This has to follow the fill above, because the
    // flags are set on items found by file id.
    const DWORD set = ((file.flags & CRKViewerWnd::SViewerFile::eMarked) ? DWORD(eItemMarked) : 0) |
                      ((file.flags & CRKViewerWnd::SViewerFile::eMoved) ? DWORD(eItemMoved) : 0);
    if (set) SetItemFlags(file.fileId, set, 0);
  }
}

// The item of the last context menu goes before the current file, as long as its index names an
// item. With the index at -1 the current file is the target. Zero means no file, and the copy and
// paste commands then do nothing.
UINT CRKViewerThumbWnd::GetTargetFile() const {
  if (const SItem* item = GetItem(m_nContextItem)) return item->m_dwFileID;
  return GetCurrentKey();
}

bool CRKViewerThumbWnd::CanDrop(COleDataObject*, DWORD, CPoint) { return false; }

// ---- options

void CRKViewerThumbWnd::SaveProperties() {
  // A missing container and a failed write are treated alike: both are logged, and the options
  // stay in force in memory.
  const VXPropertyContainer* options = GetProperties().VXPGetPropertyContainer(kViewerThumbOptions);
  if (!options || !VXSettingsStore::DBIDInstance()->SetU(SettingsKey(), *options))
    COrvidaApp::LogToProgram(true, u"CRKViewerThumbWnd: the strip's options cannot be stored.", __LINE__,
                             RK_SOURCE_FILE);
}

// Three layers are written one over the other: the base's defaults, the strip's own defaults and
// colours, then the stored options. It also runs after settings events, so a change that was not
// saved by SaveProperties is lost here.
void CRKViewerThumbWnd::ResetProperties() {
  VXThumbWnd::ResetProperties();
  CProperties& p = GetProperties();
  const COLORREF base = ViewerThumbViewerColor(m_pViewer, CRKViewerWnd::CProperties::eStripBase, COLORREF(0x191919));
  // A COLORREF is laid out as 0x00BBGGRR. The fallback 0x00C0C0 is therefore red 192 and green 192
  // without blue, a dark yellow.
  const COLORREF accent =
      ViewerThumbViewerColor(m_pViewer, CRKViewerWnd::CProperties::eStripAccent, COLORREF(0x00C0C0));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(220, 220, 220));
  const struct {
    int id;
    bool on;
  } options[] = {{ePropMoveMarks, false},   {ePropReflection, true},  {ePropLiftHot, false},
                 {ePropStatusRow, false},   {ePropCaption, false},    {ePropNumberOverlay, false},
                 {ePropPathEllipsis, true}, {ePropFocusFrames, true}, {ePropOverlayFileId, false},
                 {ePropLabelTint, false},   {ePropColorBar, true},    {ePropScrollBar, false},
                 {ePropPictureClicks, true}};
  for (const auto& option : options) ViewerThumbSetBool(p, option.id, option.on);
  // The cell colours derive from the viewer's strip colour: plain cells take it as it is, marked
  // ones lightened by 10, the current one by 20. Marked and current cells share the accent frame,
  // so their cell and text colours tell them apart.
  const struct {
    int id;
    COLORREF color;
  } colors[] = {{ePropBackground, base},
                {ePropCell, base},
                {ePropText, text},
                {ePropFrame, CRKPaintManager::DarkenColor(text, 32)},
                {ePropMarkedCell, CRKPaintManager::LightenColor(base, 10)},
                {ePropMarkedText, COLORREF(0xC8C8C8)},
                {ePropMarkedFrame, accent},
                {ePropCurrentCell, CRKPaintManager::LightenColor(base, 20)},
                {ePropCurrentText, COLORREF(0xFFFFFF)},
                {ePropCurrentFrame, accent}};
  for (const auto& color : colors) ViewerThumbSetColor(p, color.id, color.color);
  // This read has to stay behind the defaults above; before them, the user's stored choices would
  // be overwritten each time.
  if (VXPropertyContainer* stored = p.VXPGetPropertyContainer(kViewerThumbOptions))
    VXSettingsStore::DBIDInstance()->GetU(SettingsKey(), *stored, p.VXPGetSchemaContainer());
  UpdateTipWidth();
  if (m_hWnd) Invalidate(FALSE);
}

// The templates are read once the width is wanted: a layout comes with
// every splitter drag and every new set, and reading them each time cost a
// frame over a large set. A settings change reads them again (ResetProperties).
void CRKViewerThumbWnd::RecalcLayout(bool bKeep) {
  VXThumbWnd::RecalcLayout(bKeep);
  if (!m_bTipWidthSet) UpdateTipWidth();
}

// The first template with format id 0 gives the width, and kDefaultTipWidth serves when there is
// none. Setting it also takes back any widening that OnToolHitTest made for a single tip. The
// templates loaded here are the ones BuildTip works from.
void CRKViewerThumbWnd::UpdateTipWidth() {
  m_pTipTemplates->Reset();
  m_pTipTemplates->LoadTemplates();
  int width = kDefaultTipWidth;
  for (const VXFileWndInfoTip::STemplate& tip : m_pTipTemplates->GetTemplates())
    if (tip.FormatId == 0) {
      width = tip.Width;
      break;
    }
  m_pTip->SetMaxTipWidth(width);
  m_bTipWidthSet = true;
}

// The option is stored first, then the strip is laid out and filled again. The current file is
// remembered by its key before the refill and selected again at the end; a key of 0 means there
// was none.
void CRKViewerThumbWnd::RefreshAfterOption() {
  SaveProperties();
  const UINT current = GetCurrentKey();
  RecalcLayout(true);
  // A copy, because SetItems replaces the items these ids come from.
  const std::vector<UINT> ids = GetIds();
  SetItems(ids, true);
  if (m_hWnd) Invalidate(FALSE);
  if (current) SelectKey(current, true, false);
}

void CRKViewerThumbWnd::OnOptionCommand(UINT nID) {
  const int option = ViewerThumbOptionOf(nID);
  CProperties& p = GetProperties();
  if (!option) return;
  // The command carries no state, so the new value is the opposite of the present one. For the
  // details command, ePropSubclass2 leads and its new value goes to all four parts, which brings
  // them into line even if they differed before.
  const bool on = !p.Bool(option);
  ViewerThumbSetBool(p, option, on);
  // Details are the status row, the caption, the colour bar and the label tint together.
  if (nID == eCmdShowDetails)
    for (int id : {ePropStatusRow, ePropCaption, ePropColorBar, ePropLabelTint}) ViewerThumbSetBool(p, id, on);
  RefreshAfterOption();
  // The strip has finished its own layout by now, so the viewer lays out around its new state.
  if (nID == eCmdShowDetails && m_pViewer) m_pViewer->RecalcLayout();
}

void CRKViewerThumbWnd::OnUpdateOption(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(GetProperties().Bool(ViewerThumbOptionOf(pCmdUI->m_nID)) ? 1 : 0);
}

// ---- events

void CRKViewerThumbWnd::OnAppEvent(const SAppEvent& event) {
  VXThumbWnd::OnAppEvent(event);
  // The context is renewed before the refresh, so that tips built afterwards use the engine and
  // settings of now.
  if (event.m_nType == eAppEventSettingsChanged) MakeVarContext();
  if (event.m_nType == eAppEventSettingsChanged || event.m_nType == kViewerThumbTipsChanged) {
    ResetProperties();
    Refresh();
  }
}

BOOL CRKViewerThumbWnd::PreTranslateMessage(MSG* pMsg) {
  // The tip sees each message before the key handling, which may end the function early. The
  // strip's own keys come next, and a key they take does not reach the viewer's.
  m_pTip->FilterToolTipMessage(this, pMsg);
  if (VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      (m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr) ||
       (m_pViewer && m_pViewer->TranslateHotKeys(pMsg))))
    return TRUE;
  // This goes straight to CWnd, so message handling that VXThumbWnd might add in its own override
  // does not run for the strip.
  return CWnd::PreTranslateMessage(pMsg);
}

// What the strip has no handler for goes on to the viewer (which offers
// it to the focused pane first: the flag stops the round trip).
BOOL CRKViewerThumbWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (VXThumbWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // With pHandlerInfo set, the framework asks who would handle the command and does not run it;
  // such a query is not forwarded.
  if (pHandlerInfo || m_bForwarding || !m_pViewer || !m_pViewer->GetSafeHwnd()) return FALSE;
  // A command unknown to the strip goes to the viewer, which offers it to the focused strip again.
  // That second call finds the flag set and returns FALSE, and the viewer goes on to its own
  // handlers. Without the flag the two would call each other without end.
  m_bForwarding = true;
  const BOOL handled = m_pViewer->OnCmdMsg(nID, nCode, pExtra, nullptr);
  m_bForwarding = false;
  return handled;
}

// ---- tips

INT_PTR CRKViewerThumbWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (!GetProperties().Bool(ePropSubclass1)) return CWnd::OnToolHitTest(point, pTI);
  SItem* item = GetItem(HitTest(point));
  if (!item || !item->m_rcImage.PtInRect(point)) return CWnd::OnToolHitTest(point, pTI);
  // The text is built at the first hit on a picture and kept in the item, so further mouse moves
  // over it do not run the templates again. An empty result is not remembered and is tried anew at
  // the next hit.
  if (item->m_strText2.IsEmpty()) {
    m_pVarContext->SetFile(item->m_dwFileID, true);
    const int width = m_pTipTemplates->BuildTip(item->m_strText2, item->m_dwFileID, m_pVarContext.get(), false);
    const int resolution = m_pViewer ? m_pViewer->GetResolution().cx : 96;
    // The template width is meant for 96 dpi. A width of 300 at 144 dpi becomes 300 * 144 / 96 =
    // 450. The limit is only raised here, so a narrow tip keeps the wider limit left by an earlier
    // one.
    const int scaled = width * resolution / 96;
    if (scaled > m_pTip->GetMaxTipWidth()) m_pTip->SetMaxTipWidth(scaled);
  }
  if (item->m_strText2.IsEmpty()) return CWnd::OnToolHitTest(point, pTI);
  CRect client;
  GetClientRect(&client);
  // The file id serves as the hit code. The tool rectangle is the whole client area, so it is the
  // change of id that tells one picture's tip from the next.
  const INT_PTR hit = static_cast<INT_PTR>(item->m_dwFileID);
  // A caller may pass null to learn just the hit code.
  if (pTI) {
    CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, hit, item->m_strText2);
    pTI->uFlags |= 0x40000000;
  }
  return hit;
}

// ---- overlays

void CRKViewerThumbWnd::DrawItemOverlay(CDC* pDC, SItem& item, const CRect& rcCell) {
  // Most cells carry neither flag and leave before the picture rectangle is worked out. The moved
  // mark is drawn after the badge and so lies on top where they overlap.
  if (!(item.m_dwFlags & (eItemMarked | eItemMoved))) return;
  const CRect picture = PictureInCell(item, rcCell);
  if (item.m_dwFlags & eItemMarked) DrawMarkedBadge(pDC, picture);
  if (item.m_dwFlags & eItemMoved) DrawMovedMark(pDC, picture);
}

// Centred on the picture, never starting left of or above it.
void CRKViewerThumbWnd::DrawMarkedBadge(CDC* pDC, const CRect& picture) const {
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(kBadgeBitmap, strip) || !strip || !strip->HasImage()) return;
  // A bitmap without an item width counts as one slice as wide as the whole image.
  const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Width();
  const CPoint centre = picture.CenterPoint();
  // A picture from 100 to 140 has its centre at 120. A slice 60 wide would start at 90, so it is
  // moved to 100 and runs out on the right instead. The next line does the same for the height.
  const int x = std::max(picture.left, centre.x - width / 2);
  const int y = std::max(picture.top, centre.y - strip->Height() / 2);
  strip->AlphaBlendSlice(pDC, kBadgeSlice, width, x, y, kBadgeAlpha, true);
}

void CRKViewerThumbWnd::DrawMovedMark(CDC* pDC, const CRect& picture) const {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const auto font = static_cast<CRKPaintManager::EFontType>(16);
  // No vertical flag is given, so the text sits at the top: the mark lands in the picture's upper
  // right corner.
  constexpr UINT kFormat = DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX;
  paint.DrawTextW(pDC, font, picture, kMovedMark, COLORREF(0x808080), kFormat);
  // The same text goes over the grey one in red, one pixel up and left, so that the grey shows as
  // a shadow and the mark stays readable on light and dark pictures.
  CRect raised = picture;
  raised.OffsetRect(-1, -1);
  paint.DrawTextW(pDC, font, raised, kMovedMark, RGB(255, 0, 0), kFormat);
}

// ---- the context menu

void CRKViewerThumbWnd::OnContextMenu(CWnd*, CPoint point) {
  SetFocus();
  ShowContextMenu(point);
}

void CRKViewerThumbWnd::ShowContextMenu(CPoint point) {
  // Cleared before any early return, so that a click beside the pictures does not leave the item
  // of an earlier menu as the target.
  m_nContextItem = -1;
  int index = -1;
  // Windows sends the point (-1, -1) when the menu is asked for by keyboard. The current item is
  // then meant, and the menu opens at the upper left corner of its picture. Without a current item
  // there is no menu.
  if (point.x == -1 && point.y == -1) {
    index = GetCurrentIndex();
    const SItem* item = GetItem(index);
    if (!item) return;
    CRect picture;
    GetImageRect(*item, picture, false);
    point = picture.TopLeft();
    ClientToScreen(&point);
  } else {
    CPoint client = point;
    ScreenToClient(&client);
    index = HitTest(client);
  }
  if (!GetItem(index)) return;
  // Stored before the menu opens, because the commands chosen in it find their file through
  // GetTargetFile. The current file stays as it is: a right click can act on another picture
  // without making it current.
  m_nContextItem = index;
  m_menuPoint = point;
  ++m_nMenus;
  CRKResManager* resources = CRKResManager::Instance();
  CMenu menu;
  if (!resources || !menu.CreatePopupMenu() || !resources->GetMenu(kMenu, menu)) return;
  UINT flags = TPM_RIGHTBUTTON;
  // Windows reports here whether the user has menus aligned to the right, and the popup follows
  // that.
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // The commands come back to the strip, and from it to the viewer.
  CXTPCommandBars::TrackPopupMenu(&menu, flags, point.x, point.y, AfxGetMainWnd(), nullptr, this,
                                  frame ? frame->GetCommandBars() : nullptr);
}

// The message goes to the default window procedure alone, so the base's own double click handling
// does not run.
void CRKViewerThumbWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }

// ---- the file commands

void CRKViewerThumbWnd::OnUpdateCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentKey() != 0 ? TRUE : FALSE); }

// The path as text and the id in the program's file list; nothing to undo.
void CRKViewerThumbWnd::OnCopy() {
  COrvidaApp* app = ViewerThumbApp();
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  const UINT file = GetTargetFile();
  // Opening the clipboard is the last of the tests, so none of these returns leaves it open; from
  // here on the function has to reach Close.
  if (!clipboard || file == 0 || !clipboard->Open(true)) return;
  const std::vector<UINT> files{file};
  FileWndRunTask(
      new CRKTaskFile(true), kViewerThumbSource,
      [&](CRKTaskFile& task) { return task.CopyFilesToClipboard(files, false, false); }, true);
  clipboard->Close();
}

void CRKViewerThumbWnd::OnUpdatePasteAttributes(CCmdUI* pCmdUI) {
  const CRKEngine5* engine = ViewerThumbEngine();
  // This tells only that a file list is on the clipboard. Whether it comes from the open database
  // is found out in OnPasteAttributes, so the command can be enabled and still do nothing.
  pCmdUI->Enable(engine && !engine->IsReadOnly() && ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles));
}

// Only ids copied from the open database count: another catalogue's ids
// would name other files here.
void CRKViewerThumbWnd::OnPasteAttributes() {
  // Tested again because the clipboard can change between the menu update and the command.
  if (!::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles)) {
    ::MessageBeep(MB_OK);
    return;
  }
  CRKEngine5* engine = ViewerThumbEngine();
  COrvidaApp* app = ViewerThumbApp();
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  const UINT file = GetTargetFile();
  if (!engine || !clipboard || file == 0) return;
  // The open database's id goes into the reading of the list, which is how a list from another
  // catalogue is told apart.
  CString database = engine->GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  if (!clipboard->GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header) || ids.empty()) return;
  const std::vector<UINT> targets{file};
  // Only the first copied file gives its attributes, and one file receives them. With 7 and 9 on
  // the clipboard and 12 as the target, 12 gets those of 7 and 9 is ignored.
  FileWndRunTask(new CRKTaskFile(true), kViewerThumbSource,
                 [&](CRKTaskFile& task) { return task.CopyAttributes(ids.front(), targets, this); });
}

void CRKViewerThumbWnd::OnUpdateGotoFolder(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// The viewer picks the file, its current one, so the item under the context menu plays no part
// here. Without a viewer the command stays enabled and does nothing.
void CRKViewerThumbWnd::OnGotoFolder() {
  if (m_pViewer) m_pViewer->GotoCurrentFolder();
}
