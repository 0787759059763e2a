// CRelationsThumbWnd: the strip's life, captions, tips, settings and
// context menu (see RelationsThumbWnd.h); the commands are in
// RelationsThumbWndCommands.cpp.
#include "src/app/filewnd/RelationsThumbWnd.h"

#include <map>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr DWORD kRelationsThumbWndOk = 10001;
// The strip's options are the one property container of its set.
constexpr int kRelationsThumbWndOptions = 0;
// The application event of a changed file window configuration.
constexpr int kRelationsThumbWndConfigChanged = 36;
// The variable contexts of the tips: the engine's and the application's.
constexpr DWORD kRelationsThumbWndContexts = 3;

// Null when the application object is of another class or has no engine; callers test for it.
CRKEngine5* RelationsThumbWndEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The file's Windows folder with its trailing backslash; empty when unknown.
CString RelationsThumbWndFolder(CRKEngine5& engine, UINT file) {
  CRKURI location;
  // File id 0 stands for no file. "C:\pics\a.jpg" gives "C:\pics\", and both folders compared for
  // a caption come from here, so they have the same form.
  if (file == 0 || engine.GetFileURI(file, location) != kRelationsThumbWndOk) return CString();
  return VXFileSystem::GetPathFromFileName(CString(location.WindowsPath().c_str()));
}

}  // namespace

BEGIN_MESSAGE_MAP(CRelationsThumbWnd, VXThumbWnd)
ON_WM_CREATE()
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(CRelationsThumbWnd::kCmdGoto, OnGoto)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdGoto, OnUpdateCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdStackGoto, OnStackGoto)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdStackGoto, OnUpdateCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdSetTop, OnSetTop)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdSetTop, OnUpdateWritableCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdStackFind, OnStackFind)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdStackFind, OnUpdateCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdStackViewer, OnStackViewer)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdStackViewer, OnUpdateCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdReject, OnReject)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdReject, OnUpdateWritableCurrent)
ON_COMMAND(CRelationsThumbWnd::kCmdUnlink, OnUnlink)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdUnlink, OnUpdateWritableTwo)
ON_COMMAND(CRelationsThumbWnd::kCmdUnstack, OnUnstack)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdUnstack, OnUpdateWritableTwo)
ON_COMMAND(CRelationsThumbWnd::kCmdPropagate, OnPropagate)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdPropagate, OnUpdatePropagate)
ON_COMMAND(CRelationsThumbWnd::kCmdShowDetails, OnShowDetails)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdShowDetails, OnUpdateShowDetails)
ON_COMMAND(CRelationsThumbWnd::kCmdShowVisualProxy, OnShowVisualProxy)
ON_UPDATE_COMMAND_UI(CRelationsThumbWnd::kCmdShowVisualProxy, OnUpdateShowVisualProxy)
END_MESSAGE_MAP()

CRelationsThumbWnd::CRelationsThumbWnd(UINT nMode)
    : m_nMode(nMode),
      m_pTip(std::make_unique<CRKThumbTip>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pTipTemplates(std::make_unique<VXFileWndInfoTip>()),
      m_pVarContext(std::make_unique<CRKVarContext>(RelationsThumbWndEngine(), kRelationsThumbWndContexts)) {}

// The three helpers are released in this order inside the guarded step; the tip object goes
// afterwards with the remaining members.
CRelationsThumbWnd::~CRelationsThumbWnd() {
  FileWndGuardedStep(__LINE__, kLogSource, [&] {
    m_pVarContext.reset();
    m_pTipTemplates.reset();
    m_pHotKeys.reset();
  });
}

CViewPaneFileWndContainerBase* CRelationsThumbWnd::Host() const {
  return dynamic_cast<CViewPaneFileWndContainerBase*>(GetParent());
}

// Null when the parent is not the expected pane or holds another kind of container. SettingsKey
// then answers an empty key, and the settings are neither read nor stored.
VXFileWndContainer* CRelationsThumbWnd::Container() const {
  const CViewPaneFileWndContainerBase* host = Host();
  return host ? dynamic_cast<VXFileWndContainer*>(host->GetFileWndContainer()) : nullptr;
}

UINT CRelationsThumbWnd::CurrentFile() const {
  // An index without an item gives no item, which becomes 0, the id for no file.
  const SItem* item = GetItem(GetCurrentIndex());
  return item ? item->m_dwFileID : 0;
}

CString CRelationsThumbWnd::SettingsKey() const {
  const VXFileWndContainer* container = Container();
  // The container's instance number is part of the key, so strips in different containers keep
  // separate options.
  return container ? CRKWorkspaceManager::MakeSettingsKey(container->GetInstanceNumber(), kSettingsSuffix) : CString();
}

int CRelationsThumbWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXThumbWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pTipTemplates->LoadTemplates();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (app && app->GetAppSettings()) app->GetAppSettings()->InitToolTipContext(m_pTip.get(), false);
  m_pTip->SetStyle(CRKThumbTip::kMarkupStyle);
  m_pTip->SetTipBkColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupBackground, RGB(50, 50, 50)));
  m_pTip->SetTipTextColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupText, RGB(200, 200, 200)));
  // Hot keys come from the same menu that ShowContextMenu opens for this mode, so a new mode needs
  // its menu in both places.
  m_pHotKeys->LoadAccelFromMenu(static_cast<LONG>(m_nMode == eModeStacks ? kMenuStacks : kMenuVersions), false);
  // Done here and not in the constructor, because the settings key is found through the parent
  // window, which exists only once the window is created.
  ResetProperties();
  return 0;
}

// ---- captions

// Beside the reference file: its name; below its folder: ".\" and the
// rest; anywhere else (a folder differing in letter case too) the path.
void CRelationsThumbWnd::RefreshItemInfo(SItem& item) {
  // The base has to run first, since the name below is taken from the text it leaves in the item.
  // With a closed engine or an unknown folder that text remains the caption.
  VXThumbWnd::RefreshItemInfo(item);
  CRKEngine5* engine = RelationsThumbWndEngine();
  if (!engine || !engine->IsOpen()) return;
  const CString reference = RelationsThumbWndFolder(*engine, m_nReferenceFile);
  const CString folder = RelationsThumbWndFolder(*engine, item.m_dwFileID);
  if (reference.IsEmpty() || folder.IsEmpty()) return;
  const CString name = VXFileSystem::GetNameExtFromFileName(item.m_strText);
  // With the reference in "C:\pics\", the file "C:\pics\a.jpg" is captioned "a.jpg". For
  // "C:\pics\edit\b.jpg" the rest is "edit\" and the caption ".\edit\b.jpg".
  if (folder == reference) {
    item.m_strText = name;
    return;
  }
  CString rest;
  if (VXFileSystem::GetRelativePathName(reference, folder, rest) && !rest.IsEmpty())
    item.m_strText = CString(u".\\") + rest + name;
}

// ---- tips

const CString& CRelationsThumbWnd::EnsureTip(SItem& item) const {
  // The item's second text is the cache, and empty means not built yet. A tip that comes out empty
  // is therefore built again at the next request.
  if (!item.m_strText2.IsEmpty()) return item.m_strText2;
  // The context has to point at this file before BuildTip, which is given that context.
  m_pVarContext->SetFile(item.m_dwFileID, true);
  ++m_nTipBuilds;
  const int width = m_pTipTemplates->BuildTip(item.m_strText2, item.m_dwFileID, m_pVarContext.get(), false);
  // The width only grows here: from 300, a tip of 420 raises it to 420 and a later one of 350
  // leaves it there. ResetProperties sets it back to the default.
  if (width > m_pTip->GetMaxTipWidth()) m_pTip->SetMaxTipWidth(width);
  return item.m_strText2;
}

// The item's tip over its picture; built once and kept with the item.
INT_PTR CRelationsThumbWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  SItem* item = GetItem(HitTest(point));
  if (!item || !item->m_rcImage.PtInRect(point)) return CWnd::OnToolHitTest(point, pTI);
  const CString& tip = EnsureTip(*item);
  if (tip.IsEmpty()) return CWnd::OnToolHitTest(point, pTI);
  CRect client;
  GetClientRect(&client);
  // The file id serves as the tool id, so moving from one picture to the next changes the hit
  // value, and the tooltip code sees a different tool in the same window.
  const INT_PTR hit = static_cast<INT_PTR>(item->m_dwFileID);
  if (pTI) CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, hit, tip);
  return hit;
}

BOOL CRelationsThumbWnd::PreTranslateMessage(MSG* pMsg) {
  // Comes before the hot keys, so the tip also sees a message that an accelerator then consumes.
  m_pTip->FilterToolTipMessage(this, pMsg);
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, true, m_hWnd)) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// ---- settings and events

// A settings change makes the base build its items anew; the tips built
// stay with their files, only the next new tip reads the templates again.
void CRelationsThumbWnd::OnAppEvent(const SAppEvent& event) {
  // Tips are saved by file id before the base replaces the items, because neither an item's
  // address nor its index need survive the rebuild. For any other event the map stays empty.
  std::map<UINT, CString> tips;
  if (event.m_nType == eAppEventSettingsChanged)
    for (const auto& item : GetItems())
      if (!item->m_strText2.IsEmpty()) tips.emplace(item->m_dwFileID, item->m_strText2);
  VXThumbWnd::OnAppEvent(event);
  // A tip goes back only to an item that has no text yet; files no longer in the strip simply lose
  // theirs.
  for (const auto& item : GetItems())
    if (const auto kept = tips.find(item->m_dwFileID); kept != tips.end() && item->m_strText2.IsEmpty())
      item->m_strText2 = kept->second;
  if (event.m_nType == eAppEventSettingsChanged) {
    m_pVarContext->RefreshAppContext();
    m_pTipTemplates->Reset();
  } else if (event.m_nType == kRelationsThumbWndConfigChanged) {
    // The options are read again before the refresh, so that the refresh already works with the
    // new values.
    ResetProperties();
    Refresh();
  }
}

void CRelationsThumbWnd::StoreSettings() {
  const CString key = SettingsKey();
  const VXPropertyContainer* options = GetProperties().VXPGetPropertyContainer(kRelationsThumbWndOptions);
  // Without a container or an options set nothing is written, so options never land under an empty
  // key.
  if (key.IsEmpty() || !options) return;
  VXSettingsStore::Instance()->SetU(key, *options);
}

// The defaults, then what the workspace stored; the first item's frame is
// always on.
void CRelationsThumbWnd::ResetProperties() {
  // The order matters: the base's defaults come first, stored values overwrite them, and the frame
  // is forced on last, so a stored "off" cannot win. Unsaved option changes are lost here, which
  // is why Rebuild stores them first.
  VXThumbWnd::ResetProperties();
  CProperties& properties = GetProperties();
  const CString key = SettingsKey();
  if (VXPropertyContainer* options = properties.VXPGetPropertyContainer(kRelationsThumbWndOptions);
      options && !key.IsEmpty())
    VXSettingsStore::Instance()->GetU(key, *options, properties.VXPGetSchemaContainer());
  if (VXProperty* frame = properties.VXPGetProperty(ePropFirstCellFrame)) frame->SetBool(true);
  m_pTipTemplates->Reset();
  m_pTipTemplates->LoadTemplates();
  // Undoes the widening done by EnsureTip, so that one wide tip from before the reset does not set
  // the width for later ones.
  m_pTip->SetMaxTipWidth(m_pTipTemplates->GetDefaultWidth());
}

void CRelationsThumbWnd::RecalcLayout(bool bKeep) {
  VXThumbWnd::RecalcLayout(bKeep);
  const CViewPaneFileWndContainerBase* host = Host();
  if (CXTPDockingPane* pane = host ? host->GetPane() : nullptr) {
    // Measured after the base has laid out the strip, then given to the docking pane as the
    // smallest size it can be dragged to. Without a host or pane only the layout is done.
    const CSize smallest = CalcMinSize();
    pane->SetMinTrackSize(smallest);
  }
}

// Refuses every drop, whatever the data or position.
bool CRelationsThumbWnd::CanDrop(COleDataObject*, DWORD, CPoint) { return false; }

// ---- the context menu

void CRelationsThumbWnd::OnContextMenu(CWnd* pWnd, CPoint point) {
  SetFocus();
  ShowContextMenu(pWnd, point);
}

void CRelationsThumbWnd::ShowContextMenu(CWnd*, CPoint point) {
  SetFocus();
  int index = -1;
  // Windows sends (-1, -1) when the menu is opened from the keyboard. The menu then opens at the
  // top left corner of the current item's picture; with no current item there is no menu.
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
    // Only the copy is converted for the hit test; the original point stays in screen coordinates,
    // which the popup menu needs.
    ScreenToClient(&client);
    index = HitTest(client);
    const SItem* item = GetItem(index);
    if (!item) return;
    // The item under the pointer is selected before the menu opens, so that the commands apply to
    // what was clicked and not to the earlier selection.
    SelectKey(item->m_dwFileID, true, true);
  }
  std::vector<LONG> remove;
  if (m_nMode == eModeStacks) {
    // Lists the commands to leave out. In stacks mode the visual proxy command always goes, and
    // the stack find command stays only for the first item: index 0 keeps it, index 2 loses it. In
    // versions mode the list stays empty.
    remove.push_back(static_cast<LONG>(kCmdShowVisualProxy));
    if (index > 0) remove.push_back(static_cast<LONG>(kCmdStackFind));
  }
  CViewPaneFileWndContainerBase* host = Host();
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  resources->TrackPopupMenu(static_cast<LONG>(m_nMode == eModeStacks ? kMenuStacks : kMenuVersions),
                            host ? host->GetCommandBars() : nullptr, &remove, TPM_RIGHTBUTTON, this, 0, point.x,
                            point.y);
}

void CRelationsThumbWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDblClk(nFlags, point);
  // Sent as a menu command, so it takes the same path through the message map as the menu entry.
  // MFC asks the update handler first and drops the command when it is disabled.
  SendMessage(WM_COMMAND, kCmdGoto, 0);
}

// ---- option commands

void CRelationsThumbWnd::Rebuild() {
  // Stored first, because a later ResetProperties reads the options back from the store and would
  // otherwise drop the change that led here.
  StoreSettings();
  // The current key is noted before SetItems replaces the items. An id identifies the same file
  // afterwards, while an index might not.
  const UINT current = GetCurrentKey();
  RecalcLayout(true);
  // A copy of the ids, so that the list handed to SetItems does not depend on the items being
  // replaced.
  const std::vector<UINT> ids = GetIds();
  SetItems(ids, true);
  if (m_hWnd) Invalidate(FALSE);
  // Key 0 means that nothing was current, so nothing is selected again.
  if (current) SelectKey(current, true, false);
}
