#pragma once
// The toolkit's command bars, first slice: the pop-up menu the program and
// the resource manager show through them. The menu is our menu shown as a
// pop-up (ui/Menus.h) for the owner window, so the owner's update handlers
// set its items at WM_INITMENUPOPUP and its command reaches the owner; the
// command bars' images of the commands join once the command bars have an
// image manager (the rest of the command bars comes later).
#include "ui/AfxWin.h"
#include "ui/Export.h"
// ---- the command bars' bars, options and stored layout
#include <memory>
#include <set>
#include <vector>

#include "ui/XTPToolBar.h"

class CXTPImageManager;
class CXTPShortcutManager;
class CXTPToolTipContext;

// The display options of one site's command bars.
class UIP_API CXTPCommandBarsOptions {
 public:
  // Underlined access keys in bars and menus.
  void ShowKeyboardCues(int nShow) { m_keyboardCues = nShow; }
  int GetKeyboardCues() const { return m_keyboardCues; }
  // Large icons (szLargeIcons) in the tool bars instead of szIcons.
  BOOL bLargeIcons = FALSE;
  CSize szIcons{16, 16};
  CSize szLargeIcons{24, 24};
  CSize szPopupIcons{16, 16};
  BOOL bAlwaysShowFullMenus = TRUE;
  BOOL bShowExpandButtonAlways = TRUE;
  BOOL bToolBarAccelTips = FALSE;
  BOOL bShowTextBelowIcons = FALSE;
  // Menus open without animation here, whatever is set.
  int animationType = 0;

 private:
  int m_keyboardCues = 1;
};
// ----

class UIP_API CXTPCommandBars : public CCmdTarget {
  // ---- the command bars of one site
  DECLARE_DYNCREATE(CXTPCommandBars)

 public:
  CXTPCommandBars();
  ~CXTPCommandBars() override;
  CXTPCommandBars(const CXTPCommandBars&) = delete;
  CXTPCommandBars& operator=(const CXTPCommandBars&) = delete;
  // The window the bars are children of, that hears their commands.
  void SetSite(CWnd* pSite) { m_pSite = pSite; }
  CWnd* GetSite() const { return m_pSite; }
  // The menu bar (made at the first call) with the controls of the menu
  // resource nID, else of the site's menu (CWnd::GetMenu).
  CXTPMenuBar* SetMenu(LPCWSTR lpszName, UINT nID);
  CXTPMenuBar* GetMenuBar() const { return m_pMenuBar; }
  // A new tool bar of the title on the side, its id the count of bars
  // before it plus the toolkit's first bar id (SetBarID changes it).
  CXTPToolBar* Add(LPCWSTR lpszName, XTPBarPosition barPosition);
  // The bars in order of creation (the menu bar too).
  int GetCount() const { return static_cast<int>(m_bars.size()); }
  CXTPToolBar* GetAt(int nIndex) const;
  CXTPToolBar* GetToolBar(UINT nBarID) const;
  // The first control of every bar (menu bar first) with the id (of the
  // type unless xtpControlError), visible only when asked, in pop-up bars
  // too when bRecursive.
  CXTPControl* FindControl(XTPControlType type, UINT nId, BOOL bVisible, BOOL bRecursive) const;
  // The command's controls are hidden in every bar and pop-up (until
  // shown again with bHide FALSE).
  void HideCommand(UINT nId, BOOL bHide = TRUE);
  BOOL IsCommandHidden(UINT nId) const { return m_hidden.count(nId) != 0; }
  void RedrawCommandBars();
  // The site's layout: its RecalcLayout when it is a frame, else its bars.
  void RecalcFrameLayout(BOOL bDelay = FALSE);
  // Places the visible bars on their sides inside the rectangle (the
  // site's client coordinates) and makes it the rest; bQuery only asks.
  void RecalcLayout(LPRECT lpRect, BOOL bQuery = FALSE);
  // The command bars' own image manager once SetImageManager gave one (the
  // command bars own it from then), else the global one.
  CXTPImageManager* GetImageManager() const;
  void SetImageManager(CXTPImageManager* pImageManager);
  CXTPToolTipContext* GetToolTipContext();
  // The accelerators of the site's keys (made at the first call).
  CXTPShortcutManager* GetShortcutManager();
  CXTPCommandBarsOptions* GetCommandBarsOptions() { return &m_options; }
  // One theme of ours for every bar; the value is kept.
  void SetTheme(int theme) { m_theme = theme; RedrawCommandBars(); }
  int GetTheme() const { return m_theme; }
  void EnableCustomization(BOOL bEnable) { m_bCustomizable = bEnable; }
  BOOL IsCustomizable() const { return m_bCustomizable; }
  BOOL IsCustomizeMode() const { return FALSE; }
  // The icon size of tool bars (the options' large or normal one).
  CSize GetToolBarIconSize() const;
  // ---- the stored layout (layout form in XTPCommandBarsLayout.cpp)
  // The bars' sides, rows, visibility and controls' ids as a blob.
  std::vector<BYTE> SaveLayoutBlob() const;
  // Restores what the blob names of the bars and controls that exist;
  // FALSE (and the default layout kept, logged) when it is no layout.
  BOOL LoadLayoutBlob(const BYTE* pData, size_t nSize);
  // The blob in the application's profile, section lpszProfileName.
  void SaveCommandBars(LPCWSTR lpszProfileName);
  void LoadCommandBars(LPCWSTR lpszProfileName);
  // ----
  // The idle update of every visible bar.
  void UpdateCommandBars();
  // The site's pre-translation offers its keys first: Alt with a menu-bar
  // pop-up's access key (its caption's letter after "&") opens that
  // pop-up; then the shortcut manager's accelerators send their commands
  // to the site. TRUE when a key was taken.
  BOOL PreTranslateFrameMessage(MSG* pMsg);

 private:
  CXTPToolBar* AddBar(CXTPToolBar* pBar, LPCWSTR lpszName, XTPBarPosition barPosition);
  BOOL OpenMenuByAccessKey(MSG* pMsg);
  CWnd* m_pSite = nullptr;
  std::vector<CXTPToolBar*> m_bars;
  CXTPMenuBar* m_pMenuBar = nullptr;
  std::set<UINT> m_hidden;
  CXTPCommandBarsOptions m_options;
  std::unique_ptr<CXTPImageManager> m_pImageManager;
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
  std::unique_ptr<CXTPShortcutManager> m_pShortcutManager;
  int m_theme = 0;
  BOOL m_bCustomizable = TRUE;
  // ----

 public:
  // Shows the pop-up at the point (the screen's) for pWndOwner (else
  // pWnd), off rcExclude when given. With TPM_RETURNCMD the chosen command
  // is the result (0: none); without it the command is posted to the owner
  // as WM_COMMAND and the result is TRUE, also when nothing was chosen.
  // FALSE when the menu cannot be shown.
  static BOOL TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude = nullptr,
                             CWnd* pWndOwner = nullptr, CXTPCommandBars* pCommandBars = nullptr);
};
