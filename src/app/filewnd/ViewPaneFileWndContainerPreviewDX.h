#pragma once
// CViewPaneFileWndContainerPreviewDX: the preview side pane (pane
// 0xF200202, notify bit 4). It shows the focused file of the active file
// window, or a file another pane chose (the stack strip: an explicit file),
// in its image window CRKDXWndPreview (child 1001), and keeps the navigation
// overlay's state that the image window hit-tests and draws: the previous
// and next areas, the menu button, and the areas that step through the
// focused file's stack or version set (its family) inside the preview
// without moving the file window's focus.
//
// Deferred work: a file asked for while the pane is hidden or not the
// selected tab becomes the pending file and loads when the pane is
// activated; every load waits for timer 1 (100 ms after a showing or an
// activation, 500 ms after a size, 1000 ms after creation), so a burst
// loads once.
//
// The image window's preload list is the file window's items in display
// order, or the family while the preview steps through it; the list it had
// is kept meanwhile and given back when the family is left.
//
// Players: a file whose format plays (audio, video, documents, text) is
// shown in the player container "preview" (child 1002) in place of the
// image window; the container picks the player, or says the file is not
// supported.
//
// GUI thread only. Error rule: every handler logs an exception with the
// source name "ViewPaneFileWndContainerPreviewDX" and swallows it; a missing
// container, engine or image window makes the paths that need them do
// nothing.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/RKURI.h"
#include "gdi/AfxGdi.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRKDXWndPreview;
class CRKPlayerWndContainer;
class VXFileWndContainer;

class CViewPaneFileWndContainerPreviewDX : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = 0xF200202;
  static constexpr DWORD kNotifyBit = 4;
  static constexpr UINT kImageWndID = 1001;
  static constexpr UINT kPlayerID = 1002;
  static constexpr UINT_PTR kTimerLoad = kTimer1;
  static constexpr UINT kLoadAfterCreate = 1000, kLoadAfterSize = 500, kLoadSoon = 100;
  // What a point of the overlay is (HitTest).
  enum EHit : int {
    eHitNone = 0,
    eHitPrevious = 1,
    eHitNext = 2,
    eHitMenu = 3,
    eHitNextInFamily = 4,
    eHitPreviousInFamily = 5,
    eHitStackHomeLeft = 6,
    eHitStackHomeRight = 7,
  };
  // The overlay's rectangles in client coordinates (the image window's too:
  // it fills the client area).
  struct SNavigationRects {
    CRect previous, next, menu, stackHomeLeft, stackHomeRight, nextInFamily, previousInFamily;
    int barHeight = 0;
  };

  CViewPaneFileWndContainerPreviewDX();
  ~CViewPaneFileWndContainerPreviewDX() override;

  // ---- the pane's operations
  // The file window's focus (explicit false) or a file another pane chose
  // (true; kept as the explicit file until a file window's notice comes).
  void ShowFile(UINT nFileId, bool bExplicit);
  // The image window's preload list, unless a player shows the file.
  void SetPreloadList(const std::vector<UINT>& fileIds) override;
  // The player container in place of the image window (true), or the
  // image window again, the player emptied (false).
  void ShowPlayer(bool bShow);
  // Clears the image cache, reads the cache window and the colours again
  // and repaints at once.
  void Reload() override;
  int OnAppEvent(const SAppEvent& event) override;

  // ---- what the docking pane tells
  void OnPaneShown() override;
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  // The preview stores no layout.
  void StoreLayout() override {}

  // ---- what the file window tells (notify bit 4)
  void SetFile(const CRKCatFile5* file, int value) override;
  bool WantsPreloadList() override;

  // ---- the navigation, used by the image window
  // Loads the file; without bKeepFamily the family is left first.
  void LoadPreviewFile(UINT nFileId, bool bKeepFamily);
  void Navigate(bool bForward, bool bWithinFamily);
  // Leaves the family for the container's focused file; false when the
  // navigation, the family mode, a valid index or the container is missing.
  bool GoStackHome();
  int HitTest(CPoint point) const;
  void Layout();
  // The left button went down on the image window: a pending load waits.
  void KillLoadTimer();

  // ---- state for the image window's overlay and for tests
  UINT GetCurrentFileId() const { return m_nCurrentFileId; }
  UINT GetExplicitFileId() const { return m_nExplicitFileId; }
  UINT GetPendingFileId() const { return m_nPendingFileId; }
  bool IsPlayerShown() const { return m_bPlayerShown; }
  CRKDXWndPreview* GetImageWnd() const { return m_pImageWnd.get(); }
  CRKPlayerWndContainer* GetPlayerContainer() const { return m_pPlayer.get(); }
  const SNavigationRects& GetNavigationRects() const { return m_nav; }
  int GetSideWidth() const { return m_nSideWidth; }
  bool IsNavigationOn() const { return m_bNavigation; }
  void SetNavigation(bool bOn) { m_bNavigation = bOn; }
  bool IsHot() const { return m_bHot; }
  void SetHot(bool bHot) { m_bHot = bHot; }
  const std::vector<UINT>& GetFamily() const { return m_family; }
  int GetFamilyIndex() const { return m_nFamilyIndex; }
  bool IsFamilyMode() const { return m_bFamilyMode; }
  bool HasSavedPreloadList() const { return m_savedPreload.has_value(); }
  CFont* GetGlyphFont() { return &m_glyphFont; }
  COLORREF GetBackgroundColor() const { return m_background; }
  COLORREF GetTextColor() const { return m_text; }
  // The container's focused file and the kind of family it heads (1 stack,
  // 2 version set, 0 none); 0 without a container.
  UINT GetFocusedFileId();
  int GetFocusedFamilyKind();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // The image window is the pane's own child, made in OnCreate.
  UINT HostedControlID() const override { return 0; }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  VXFileWndContainer* Container() const;
  // The explicit file, else the container's focused file.
  UINT ChosenFileId();
  bool IsActivePane() const;
  void ApplyPanelColors();
  void LeaveFamily();
  void RestorePreloadList();
  void MoveWindowFocus(bool bForward);
  // The family of the container's focused item becomes the preload list.
  void EnterFamily();
  bool IsPlayerFile(UINT nFileId);
  void OnEngineEvent(const SAppEvent& event);
  // The file left the cache; the preview reloads when it is the one shown.
  void DropFile(UINT nFileId);
  void ShowAltFlapHint();

  UINT m_nCurrentFileId = 0;
  CRKURI m_currentURI;
  CString m_strText;
  UINT m_nExplicitFileId = 0;
  UINT m_nPendingFileId = 0;
  CRect m_rcClient;
  bool m_bPlayerShown = false;
  std::unique_ptr<CRKDXWndPreview> m_pImageWnd;
  std::unique_ptr<CRKPlayerWndContainer> m_pPlayer;
  int m_nSideWidth = 32;
  bool m_bNavigation = true;
  bool m_bHot = false;
  SNavigationRects m_nav;
  std::vector<UINT> m_family;
  int m_nFamilyIndex = -1;
  bool m_bFamilyMode = false;
  std::optional<std::vector<UINT>> m_savedPreload;
  CFont m_glyphFont;
  COLORREF m_background{};
  COLORREF m_text{0xFFFFFF};
};
