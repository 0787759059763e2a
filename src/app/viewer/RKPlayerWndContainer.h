#pragma once
// CRKPlayerWndContainer: the child window a host embeds to show a file that
// is not shown as a picture. The host hands it a path and a file id; the
// container asks the plug-in manager for the format record of the path's
// extension and, when the record has the play option, makes the player its
// class calls for (ChoosePlayer): the media player for audio and video,
// the browser for pages and documents, the read-only text view for text and
// code. Without a fitting player it shows the "not supported" text (office
// documents too: the web engine has no viewer of theirs).
//
// The name given to the constructor keys the media player's settings of
// this container ("dlg.mciwnd.<name>.auto" and ".vol"). Each load makes a
// new player object; the container owns it and destroys it at the next
// load, at Unload and with itself.
//
// The browser player lives with the web engine's view in its own library:
// a program that shows pages installs its maker (CRKPlayerWndWB::
// InstallMaker); without one, browser files show the "not supported" text.
//
// GUI thread only. Error rule: Load and Unload log an exception with the
// source name "RKPlayerWndContainer" and answer false; nothing throws.
#include <functional>
#include <memory>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKPlayerWnd;

class CRKPlayerWndContainer : public CWnd {
 public:
  enum EPlayer { ePlayerNone = 0, ePlayerMCI = 1, ePlayerBrowser = 2, ePlayerText = 3 };
  static constexpr UINT kPlayerID = 1000;
  static constexpr COLORREF kBackground = COLORREF(0x323232);
  static constexpr COLORREF kText = COLORREF(0x808080);
  static constexpr const char16_t* kUnsupportedTextID = u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_UNSUPPORTED";
  using PlayerMaker = std::function<std::unique_ptr<CRKPlayerWnd>(CRKPlayerWndContainer*)>;

  explicit CRKPlayerWndContainer(const CString& strName);
  ~CRKPlayerWndContainer() override;
  CRKPlayerWndContainer(const CRKPlayerWndContainer&) = delete;
  CRKPlayerWndContainer& operator=(const CRKPlayerWndContainer&) = delete;

  // ---- the virtual operations, in their slot order
  // The player's Load's answer; false without a player.
  virtual bool Load(const CString& strPath, UINT nFileId);
  virtual bool Unload();
  // ----

  // The player of a format record (its class and flags) for a file of the
  // extension (with its dot), under "app.preview.showmci" and
  // "app.preview.showmhtml". Classes compare without regard to case: the
  // configuration's loader keeps them in lower case.
  static EPlayer ChoosePlayer(const CString& strFormatClass, DWORD dwFormatFlags, const CString& strExtension,
                              bool bShowMCI, bool bShowMHTML);
  // The maker of the browser player (null: none).
  static void SetBrowserPlayerMaker(PlayerMaker maker);

  const CString& GetName() const { return m_strName; }
  const CString& GetPath() const { return m_strPath; }
  UINT GetFileId() const { return m_nFileId; }
  CRKPlayerWnd* GetPlayer() const { return m_pPlayer.get(); }
  EPlayer GetPlayerKind() const { return m_pPlayer ? m_ePlayer : ePlayerNone; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  COLORREF GetTextColor() const { return m_crText; }
  CBrush& GetBackgroundBrush() { return m_brBackground; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  // The player the path's format record calls for (ePlayerNone without
  // an engine, a record or the play option).
  EPlayer PlayerForPath(const CString& strPath) const;
  std::unique_ptr<CRKPlayerWnd> MakePlayer(EPlayer kind);
  bool LoadPlayer(const CString& strPath, UINT nFileId);
  void DropPlayer();

  CString m_strName;
  COLORREF m_crBackground = kBackground;
  COLORREF m_crText = kText;
  CBrush m_brBackground;
  CString m_strPath;
  UINT m_nFileId = 0;
  std::unique_ptr<CRKPlayerWnd> m_pPlayer;
  EPlayer m_ePlayer = ePlayerNone;
};
