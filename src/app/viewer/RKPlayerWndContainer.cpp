// CRKPlayerWndContainer: choosing, making and laying out the player of a
// file, and the "not supported" text (see RKPlayerWndContainer.h).
#include "src/app/viewer/RKPlayerWndContainer.h"

#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "plugincore/VXPIConfigFormat.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKPlayerWnd.h"
#include "src/app/viewer/RKPlayerWndMCI.h"
#include "src/app/viewer/RKPlayerWndText.h"
#include "ui/WinUser.h"

namespace {

// Picks a player for a file from the format record of its extension, makes it as a child window
// and keeps it sized to the client area. Load runs LoadPlayer under a guard: it unloads the old
// file, asks PlayerForPath for a kind, has MakePlayer build it, then creates, lays out, loads and
// shows it. DropPlayer is the one place that takes a running player down, shared by Load's failure
// path, Unload and the destructor. A non-zero m_nFileId without an m_pPlayer is the state in which
// OnPaint draws the "not supported" text.
constexpr const char16_t* kPlayerContainerSource = u"RKPlayerWndContainer";

// A function-local static is built at its first use, so a maker can be installed during another
// source file's static initialisation, whatever the order. One maker serves the containers of the
// whole program.
CRKPlayerWndContainer::PlayerMaker& PlayerContainerBrowserMaker() {
  static CRKPlayerWndContainer::PlayerMaker maker;
  return maker;
}

// A Boolean application setting; its default while there is no program.
bool PlayerContainerSetting(int id, bool fallback) {
  // dynamic_cast of a null pointer gives null, so a missing program, settings object or property
  // falls through to the fallback.
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property ? property->GetBool() : fallback;
}

bool PlayerContainerIs(const CString& formatClass, const char16_t* name) {
  return formatClass.CompareNoCase(name) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPlayerWndContainer, CWnd)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRKPlayerWndContainer::CRKPlayerWndContainer(const CString& strName) : m_strName(strName) {
  m_brBackground.CreateSolidBrush(m_crBackground);
}

// The player goes first, while the container's name, colours and brush still exist: the media
// player builds its settings keys from that name as its window is destroyed.
CRKPlayerWndContainer::~CRKPlayerWndContainer() { DropPlayer(); }

// Takes effect at the next MakePlayer; a player already made stays as it is. An empty maker turns
// the browser player off again.
void CRKPlayerWndContainer::SetBrowserPlayerMaker(PlayerMaker maker) { PlayerContainerBrowserMaker() = std::move(maker); }

CRKPlayerWndContainer::EPlayer CRKPlayerWndContainer::ChoosePlayer(const CString& strFormatClass, DWORD dwFormatFlags,
                                                                   const CString& strExtension, bool bShowMCI,
                                                                   bool bShowMHTML) {
  // The play option decides before the class does: an "MP3" record without it gets no player.
  if ((dwFormatFlags & SVXPIConfigFormat::Play) == 0) return ePlayerNone;
  const CString& c = strFormatClass;
  // These two classes ignore bShowMCI. With the setting off, "MP3" still plays while "MCI" and
  // "MULTIMEDIA" give ePlayerNone.
  if (PlayerContainerIs(c, u"MP3") || PlayerContainerIs(c, u"AUDIO")) return ePlayerMCI;
  // The installed formats file files audio and video under one class of
  // their own, which the media player shows as it shows MCI formats.
  if (PlayerContainerIs(c, u"MCI") || PlayerContainerIs(c, u"MULTIMEDIA")) return bShowMCI ? ePlayerMCI : ePlayerNone;
  if (PlayerContainerIs(c, u"BROWSER")) return bShowMHTML ? ePlayerBrowser : ePlayerNone;
  // Unlike "BROWSER" and "WEB", these do not depend on bShowMHTML.
  if (PlayerContainerIs(c, u"PDF") || PlayerContainerIs(c, u"XML")) return ePlayerBrowser;
  // The web engine has no viewer of office documents, and no plug-in
  // renders them for it: they show the "not supported" text.
  if (PlayerContainerIs(c, u"OFFICE")) return ePlayerNone;
  if (PlayerContainerIs(c, u"CODE") || PlayerContainerIs(c, u"TEXT")) return ePlayerText;
  // With bShowMHTML off, a "web" record gives ePlayerText for ".css" but ePlayerNone for ".htm",
  // because the extension is tested before the setting.
  if (PlayerContainerIs(c, u"WEB")) {
    // Style sheets read as text; a browser would only show them as such.
    if (strExtension.CompareNoCase(u".CSS") == 0) return ePlayerText;
    return bShowMHTML ? ePlayerBrowser : ePlayerNone;
  }
  return ePlayerNone;
}

CRKPlayerWndContainer::EPlayer CRKPlayerWndContainer::PlayerForPath(const CString& strPath) const {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  VXPlugInManager* plugIns = engine ? engine->PlugInManager() : nullptr;
  if (!plugIns) return ePlayerNone;
  CString extension = VXFileSystem::GetExtFromFileName(strPath);
  extension.MakeUpper();
  VXPIConfigFormatList::const_iterator format;
  // format is read only after a successful lookup; an extension without a record ends here.
  if (!plugIns->GetFormatForExtension(extension, format)) return ePlayerNone;
  return ChoosePlayer(format->Class, format->Flags, extension,
                      PlayerContainerSetting(CAppSettings::ePrefPreviewShowMCI, true),
                      PlayerContainerSetting(CAppSettings::ePrefPreviewShowMHTML, true));
}

std::unique_ptr<CRKPlayerWnd> CRKPlayerWndContainer::MakePlayer(EPlayer kind) {
  switch (kind) {
    case ePlayerMCI: return std::make_unique<CRKPlayerWndMCI>(this);
    case ePlayerText: return std::make_unique<CRKPlayerWndText>(this);
    // Calling an empty std::function throws, so the maker is tested first. The null returned
    // instead makes LoadPlayer treat the file as unsupported.
    case ePlayerBrowser: return PlayerContainerBrowserMaker() ? PlayerContainerBrowserMaker()(this) : nullptr;
    case ePlayerNone: break;
  }
  return nullptr;
}

bool CRKPlayerWndContainer::Load(const CString& strPath, UINT nFileId) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKPlayerWndContainer::Load", __LINE__,
                                  RK_SOURCE_FILE);
  bool loaded = false;
  // LoadPlayer's answer comes back through the captured variable, since the guard's own result
  // tells only whether the step ran through. The file id set before a failure stays, which lets
  // OnPaint draw the text once the player is dropped.
  if (!FileWndGuardedStep(__LINE__, kPlayerContainerSource, [&] { loaded = LoadPlayer(strPath, nFileId); })) {
    // A player that failed half made is gone; the text shows instead.
    DropPlayer();
    loaded = false;
  }
  Invalidate();
  return loaded;
}

bool CRKPlayerWndContainer::LoadPlayer(const CString& strPath, UINT nFileId) {
  // Must come before the id and path are stored, as Unload clears both.
  Unload();
  m_nFileId = nFileId;
  m_strPath = strPath;
  const EPlayer kind = PlayerForPath(strPath);
  m_pPlayer = MakePlayer(kind);
  // The kind follows the object, not the choice: ePlayerBrowser without a maker is recorded as
  // ePlayerNone.
  m_ePlayer = m_pPlayer ? kind : ePlayerNone;
  if (!m_pPlayer) {
    Layout();
    return false;
  }
  // Created empty and without WS_VISIBLE, so nothing of the player shows until ShowWindow after a
  // successful load.
  if (!m_pPlayer->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, kPlayerID)) {
    m_pPlayer.reset();
    m_ePlayer = ePlayerNone;
    Layout();
    return false;
  }
  // Sized before it loads: the media player fetches the cover at its size.
  Layout();
  const bool loaded = m_pPlayer->Load(strPath, nFileId);
  Layout();
  if (loaded) m_pPlayer->ShowWindow(SW_SHOW);
  return loaded;
}

bool CRKPlayerWndContainer::Unload() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKPlayerWndContainer::Unload", __LINE__,
                                  RK_SOURCE_FILE);
  const bool done = FileWndGuardedStep(__LINE__, kPlayerContainerSource, [&] {
    DropPlayer();
    m_nFileId = 0;
    m_strPath.Empty();
    Layout();
  });
  // Unload may run before the window is created or after it is gone; there is nothing to repaint
  // then.
  if (m_hWnd) Invalidate();
  return done;
}

// The member is emptied before the teardown starts, so focus, size or command messages arriving
// meanwhile find no player. The local owner deletes the object on return, even if Unload throws.
// The window is destroyed ahead of the object, so its handlers run on a complete player.
void CRKPlayerWndContainer::DropPlayer() {
  std::unique_ptr<CRKPlayerWnd> player = std::move(m_pPlayer);
  m_ePlayer = ePlayerNone;
  if (!player) return;
  player->Unload();
  if (player->m_hWnd) player->DestroyWindow();
}

void CRKPlayerWndContainer::Layout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (m_pPlayer && m_pPlayer->m_hWnd)
    ::SetWindowPos(m_pPlayer->m_hWnd, nullptr, client.left, client.top, client.Width(), client.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  // Needed without a player too: the centred text has to move with the new size.
  Invalidate();
}

void CRKPlayerWndContainer::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Layout();
}

void CRKPlayerWndContainer::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // The container has nothing to type into, so the focus is passed on to the player.
  if (m_pPlayer && m_pPlayer->m_hWnd) m_pPlayer->SetFocus();
}

BOOL CRKPlayerWndContainer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The player gets the first chance at a command; what it does not handle takes the container's
  // usual route.
  if (m_pPlayer && m_pPlayer->m_hWnd && m_pPlayer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// TRUE reports the background as erased. OnPaint fills the whole client area itself, so erasing
// here as well would only flicker.
BOOL CRKPlayerWndContainer::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPlayerWndContainer::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, m_crBackground);
  // Id 0 means no file is loaded, which leaves the plain background; an existing player covers the
  // area with its own window.
  if (m_nFileId == 0 || m_pPlayer) return;
  CRKResManager* resources = CRKResManager::Instance();
  const CString text = resources ? resources->GetString(kUnsupportedTextID) : CString();
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, client, text.GetString(), m_crText,
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
