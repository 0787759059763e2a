#pragma once
// CRKViewerThumbWnd: the viewer's thumbnail strip, one of its side panes
// (panel 5). Every file of the viewer's list in list order, the current one
// selected; a file marked for deletion shows the viewer's badge over its
// picture, a file moved by hand a red mark in its top right corner. Over a
// picture, while option 528 is on, a tip built from the file window's tip
// templates. Its context menu (40163) copies the file under the pointer,
// pastes attributes onto it, goes to the viewer's file's folder and sets
// the strip's view options, which are stored per workspace in the
// database's settings store (user scope) under "viewer.props.tw" with
// index 1000. The strip tells the viewer what the user does through the
// base's "VXThumbWndMsg"; the viewer hands it its application events.
//
// The viewer's own item flags (eItemMarked, eItemMoved) follow the viewer's
// list: the strip takes them from it whenever its items are set again, so
// an option change that rebuilds the items keeps them.
//
// The strip is no drop target and starts no drag.
//
// User-interface thread only. Error rule: commands without a target file do
// nothing; a paste without a file list on the clipboard only beeps; a task
// that fails is deleted; a missing badge bitmap draws nothing.
#include <memory>
#include <vector>

#include "src/app/panes/VXThumbWnd.h"

namespace plat::ui {
struct WindowMapPart;
}
class CCmdUI;
class CRKThumbTip;
class CRKVarContext;
class CRKViewerWnd;
class VXFileWndInfoTip;
class VXRMHotKeyManager;

class CRKViewerThumbWnd : public VXThumbWnd {
 public:
  // The viewer's item flags.
  enum EItemFlag : DWORD { eItemMarked = 64, eItemMoved = 128 };
  enum ECommand : UINT {
    eCmdShowDetails = 45965,
    eCmdShowMirror = 45966,
    eCmdShowScrollBar = 45967,
    eCmdShowIndex = 45968,
    eCmdShowToolTip = 45970,
    eCmdCopy = 57634,
    eCmdPasteAttributes = 45502,
    eCmdGotoFolder = 46026,
  };
  static constexpr LONG kMenu = 40163;  // ID_MENU_VIEWER_THUMBS
  static constexpr LONG kBadgeBitmap = 115;
  static constexpr int kBadgeSlice = 17;
  static constexpr BYTE kBadgeAlpha = 128;
  // The mark of a moved file, drawn with the paint manager's font 16.
  static constexpr const char16_t* kMovedMark = u"q";
  static constexpr const char16_t* kSettingsSuffix = u"viewer.props.tw";
  static constexpr LONG kSettingsIndex = 1000;
  // The tip width without a general template.
  static constexpr int kDefaultTipWidth = 400;

  explicit CRKViewerThumbWnd(CRKViewerWnd* pViewer);
  ~CRKViewerThumbWnd() override;

  // The viewer's files in list order with their marks; no selection kept.
  void SetFiles(const std::vector<UINT>& ids);
  // The base's items, then the viewer's flags from its list.
  void SetItems(const std::vector<UINT>& ids, bool bKeepSelection) override;

  void OnAppEvent(const SAppEvent& event) override;
  // The options into the database's settings store (user scope).
  void SaveProperties();
  // The base's defaults, the viewer's colours and options, then what is stored.
  void ResetProperties() override;
  void RecalcLayout(bool bKeep) override;
  // The tip templates loaded again, the tip's width from the first general one.
  void UpdateTipWidth();
  // The menu at the screen point; (-1, -1): from the keyboard, at the
  // current item's picture. No item there: no menu.
  virtual void ShowContextMenu(CPoint point);

  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  bool CanDrop(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;

  // The file the copy and paste commands act on: the context item's, else
  // the current item's; 0 for none.
  UINT GetTargetFile() const;
  int GetContextItem() const { return m_nContextItem; }
  bool IsTipWidthSet() const { return m_bTipWidthSet; }
  CRKThumbTip& GetTip() { return *m_pTip; }
  static CString SettingsKey();
  // Where the last menu opened (screen coordinates), and how many opened.
  CPoint GetMenuPointForTesting() const { return m_menuPoint; }
  int GetMenusForTesting() const { return m_nMenus; }

 protected:
  void DrawItemOverlay(CDC* pDC, SItem& item, const CRect& rcCell) override;

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnOptionCommand(UINT nID);
  void OnUpdateOption(CCmdUI* pCmdUI);
  void OnCopy();
  void OnUpdateCopy(CCmdUI* pCmdUI);
  void OnPasteAttributes();
  void OnUpdatePasteAttributes(CCmdUI* pCmdUI);
  void OnGotoFolder();
  void OnUpdateGotoFolder(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // After an option change: stored, laid out and filled again, the current
  // file selected again.
  void RefreshAfterOption();
  void DrawMarkedBadge(CDC* pDC, const CRect& picture) const;
  void DrawMovedMark(CDC* pDC, const CRect& picture) const;
  void MakeVarContext();
  std::vector<plat::ui::WindowMapPart> MappedItems() const;

  CRKViewerWnd* m_pViewer;
  std::unique_ptr<CRKThumbTip> m_pTip;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<VXFileWndInfoTip> m_pTipTemplates;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  int m_nContextItem = -1;
  bool m_bTipWidthSet = false;
  CPoint m_menuPoint{-1, -1};
  int m_nMenus = 0;
  bool m_bForwarding = false;
};
