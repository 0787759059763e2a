#pragma once
// CRKDXWndPreview: the image window of the file window's preview pane
// (ViewPaneFileWndContainerPreviewDX.h). Over CRKDXWnd it adds the file's
// annotations, loaded after the image and drawn on it while application
// setting 400 is on; the pane's navigation overlay (previous and next areas,
// the menu button, the stack areas) with the clicks and keys that step
// through the file window or through the focused file's stack; the zoom
// commands of menu 40168, which is also its context menu and the source of
// its hot keys; and its own cache window (how many decoded images it keeps
// around the current one): from setting 10111, or at 0 from the machine's
// memory load at each load.
//
// The owner pane keeps the navigation state (areas, hot flag, family list);
// this window hit-tests and draws through it. The pane outlives the window.
//
// GUI thread only. Error rule: as CRKDXWnd's; a failed annotation load
// leaves the image shown without annotations; nothing here throws.
#include <memory>

#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/viewer/RKDXWnd.h"

class CCmdUI;
class CViewPaneFileWndContainerPreviewDX;
class VXRMHotKeyManager;

class CRKDXWndPreview : public CRKDXWnd {
 public:
  // The annotations of the file shown; a text object without text reads "?".
  class VXAnnoC : public CRKAnnoContainer {
   public:
    explicit VXAnnoC(CWnd* wnd) : CRKAnnoContainer(wnd) {}
    CString GetDefaultText(VXAnnoObject* object) override;
  };

  // The commands of menu 40168.
  enum ECommand : UINT {
    eCmdFit = 46061,
    eCmdZoom100 = 46062,
    eCmdZoom200 = 46063,
    eCmdZoom300 = 46064,
    eCmdZoom400 = 46065,
    eCmdZoom50 = 46066,
    eCmdZoom25 = 46067,
    eCmdZoom10 = 46068,
    eCmdZoomIn = 46069,
    eCmdZoomOut = 46070,
    eCmdFitOrActual = 46071,
    eCmdToggleAnnotations = 46072,
  };
  static constexpr LONG kMenu = 40168;
  // At or above this memory load (percent) the automatic cache window keeps
  // the current image alone.
  static constexpr DWORD kHighMemoryLoad = 80;

  explicit CRKDXWndPreview(CViewPaneFileWndContainerPreviewDX* owner);
  ~CRKDXWndPreview() override;

  // Clears the annotations, chooses the automatic cache window, loads the
  // image and, when it is shown and setting 400 is on, its annotations.
  bool LoadFile(UINT fileId) override;
  // The annotations, then the owner's overlay, after the image.
  void OnDrawGdi(CDC* dc) override;

  // The cache window from setting 10111, as at construction (the pane's
  // reload does it again).
  void ApplyCacheWindowSetting();
  // At setting 0 only: 5 to 10 below kHighMemoryLoad, else 1.
  void ApplyAutomaticCacheWindow();
  // The zoom table's next step up or down from the zoom; the zoom itself
  // when there is none.
  static float ZoomInFrom(float zoom);
  static float ZoomOutFrom(float zoom);

  bool AreAnnotationsLoaded() const { return m_annotationsLoaded; }
  VXAnnoC& Annotations() { return *m_annotations; }
  VXRMHotKeyManager& HotKeys() { return *m_hotKeys; }
  CViewPaneFileWndContainerPreviewDX* GetOwnerPane() const { return m_owner; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnFit();
  void OnZoom(UINT nID);
  void OnZoomIn();
  void OnZoomOut();
  void OnFitOrActual();
  void OnToggleAnnotations();
  void OnUpdateToggleAnnotations(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void LoadAnnotations(UINT fileId);
  void DrawAnnotations(CDC* dc);
  // The overlay of one side area, hit the code under the cursor.
  void DrawSide(CDC* dc, const CRect& area, bool left, int hit);
  // What a left click at the point does with the navigation on.
  void ClickNavigation(int hit, CPoint point);
  void ShowMenu(CPoint screen);

  CViewPaneFileWndContainerPreviewDX* m_owner;  // not owned
  std::unique_ptr<VXAnnoC> m_annotations;
  std::unique_ptr<VXRMHotKeyManager> m_hotKeys;
  bool m_annotationsLoaded = false;
  int m_lastHit = 0;
};
