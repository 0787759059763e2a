#pragma once
// CRKIEUIModuleWnd: the import/export panel's one window. It shows the
// manager's panel items (RKIEManager.h) as a vertical list of markup cards,
// one per module and one per preset item: icon, name, the preset line of a
// preset item, the description (option 0) and the about block (option 1)
// of a module item, and either a Run button or a drop zone. A click on Run,
// or a drop the card's module takes, runs the module through
// CRKIEManager::Execute from a timer, so that the click or the drop ends
// before the run begins. The context menu ("VXR_MENU_IMPORTEXPORT") toggles
// the options, opens the module's preset manager and moves a module up or
// down; the modules' order lives per workspace.
//
// What the cards show comes partly from script descriptors anyone can
// write: every text and attribute value put into the page is escaped, and
// a click on a card's web address opens only that card's module's address,
// and only an http or https one.
//
// A drop while a run waits for its timer or runs is refused with a beep:
// the waiting run would otherwise be replaced and the first drop lost. The
// order is stored when a module is moved; the window's end stores it only
// when that store failed, so that a window that goes before its first page,
// or after the workspace changed under it, leaves the stored order alone.
//
// Stored values:
//   "impexp.modwnd.config"          the options container (user scope; the pane stores it);
//   "workspace.<name>.impexp.wnd.ordermap"  per workspace (user scope), the CRKFile
//                                   encoding: version word 1, a 32-bit count, per entry the
//                                   module id and its 32-bit rank; a value that does not
//                                   hold together is not used, entries of modules that no
//                                   longer exist are dropped;
//   "workspace.<name>.impexp.wnd.pos.%s"    the page's vertical scroll position (user and
//                                   machine scope; the "%s" is part of the key as written).
//
// The source is in two files: the window, its messages, commands, runs, drops
// and stored values (RKIEUIModuleWnd.cpp) and the page's markup
// (RKIEUIModuleWndPage.cpp).
//
// User-interface thread only. Error rule: a page whose markup does not parse
// leaves the window painting only its background; stored values that cannot
// be read give the defaults; refusals beep; nothing throws.
#include <map>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "gdi/XTPMarkup.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "src/app/importexport/RKIEManager.h"
#include "ui/AfxWin.h"

namespace plat::ui {
struct WindowMapPart;
}
class CCmdUI;
class CRKImportExport;
class CXTPMarkupScrollViewer;
struct SAppEvent;

class CRKIEUIModuleWnd : public CWnd, public CXTPMarkupContext, public VXPropertyHandler {
 public:
  // The options (internal booleans of property container 0).
  enum EOption : int { eOptShowDescription = 0, eOptShowAbout = 1 };
  enum : UINT_PTR { kTimerBuild = 1, kTimerRun = 2 };
  static constexpr UINT kBuildDelay = 500, kRunDelay = 200;
  static constexpr UINT kCmdShowDesc = 45062;       // ID_CMD_IMPORTEXPORT_SHOWDESC
  static constexpr UINT kCmdShowInfo = 45063;       // ID_CMD_IMPORTEXPORT_SHOWINFO
  static constexpr UINT kCmdManagePresets = 45064;  // ID_CMD_IMPORTEXPORT_MANAGEPRESETS
  static constexpr UINT kCmdMoveUp = 45065;         // ID_CMD_IMPORTEXPORT_MOVEUP
  static constexpr UINT kCmdMoveDown = 45066;       // ID_CMD_IMPORTEXPORT_MOVEDN
  static constexpr LONG kContextMenu = 40028;       // VXR_MENU_IMPORTEXPORT
  // The application context while the window has the focus (the pane's id).
  static constexpr int kContext = 0x0F10000B;
  static constexpr const char16_t* kConfigKey = u"impexp.modwnd.config";
  static constexpr const char16_t* kOrderMapSuffix = u"impexp.wnd.ordermap";
  static constexpr const char16_t* kScrollSuffix = u"impexp.wnd.pos.%s";
  static constexpr const char16_t* kScrollViewerName = u"scrollview";
  static constexpr const char16_t* kButtonDelegate = u"OnBtnMouseLeftButtonDown";
  static constexpr const char16_t* kHyperlinkDelegate = u"OnHyperlink";
  // The module flags the panel reads (RKImportExport.h).
  static constexpr DWORD kFlagManagedPresets = 0x4, kFlagRunButton = 0x1000, kFlagFiles = 0x2000,
                         kFlagFolders = 0x4000, kFlagCategories = 0x8000, kFlagCollections = 0x10000,
                         kFlagShellFiles = 0x20000, kDropFlags = 0x3E000;

  // Over VXDropTarget: what the drag holds is classified by the base; the
  // card under the point decides whether its module takes it.
  class CDropTarget : public VXDropTarget {
   public:
    explicit CDropTarget(CRKIEUIModuleWnd* pWnd) : m_pWnd(pWnd) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // The card under the point (client coordinates) belongs to a module
    // that takes what is dragged: kind 1 needs 0x20000 and, when the module
    // lists extensions, every file's extension among them (without regard
    // to case); 2 and 5 need 0x2000, 3 0x4000, 4 0x8000, 6 0x10000; any
    // other kind is refused.
    bool CanDrop(CPoint point) const;

   private:
    CRKIEUIModuleWnd* m_pWnd;  // not owned; outlives its target
  };

  // The manager is the application's; it outlives the window.
  explicit CRKIEUIModuleWnd(CRKIEManager* pManager);
  ~CRKIEUIModuleWnd() override;
  CRKIEUIModuleWnd(const CRKIEUIModuleWnd&) = delete;
  CRKIEUIModuleWnd& operator=(const CRKIEUIModuleWnd&) = delete;

  // Makes the page anew from the manager's items and the stored order,
  // keeping the vertical scroll position (read from the store when there
  // was no page).
  void BuildPage();
  // The module id and preset name of the card under the point (client
  // coordinates); false outside every card.
  bool HitTest(CPoint point, CString& strModule, CString& strPreset) const;
  // The module's cards (its own and its presets') swap places with those of
  // the module before (after) it; a beep when it is the first (last). The
  // order map (each module its place) is stored either way, and the page
  // rebuilt.
  void MoveModule(const CString& strModule, bool bDown);
  // Keeps the run for timer 2 (a copy of the payload); false, with a beep,
  // while another run waits or runs. The Run button of a preset's card
  // schedules its module with that preset.
  bool ScheduleRun(const CString& strModule, const VXDragDropData* pPayload, const CString& strPreset,
                   bool bIncludeSubItems);
  void LoadOrderMap();
  void StoreOrderMap();
  void StoreScrollPosition();
  // 3 and 49 rebuild; 54 with sub-code 55, or 56 to 58 with value 1,
  // reload the manager's modules and rebuild.
  void OnAppEvent(const SAppEvent& event);

  bool GetOption(EOption option) const;
  void SetOption(EOption option, bool bOn);

  CRKIEManager* GetManager() const { return m_pManager; }
  CXTPMarkupUIElement* GetPage() const { return m_pPage; }
  const CString& GetPageMarkup() const { return m_strMarkup; }
  const std::vector<CRKIEManager::SViewItem>& GetItems() const { return m_items; }
  const std::map<CString, DWORD>& GetOrderMap() const { return m_orderMap; }
  CDropTarget& GetDropTarget() const { return *m_pDropTarget; }
  bool IsRunPending() const { return m_bRunPending; }
  CXTPMarkupScrollViewer* GetScrollViewer() const;
  // The key of a per-workspace value of this window.
  static CString WorkspaceKey(LPCWSTR pszSuffix);

  // The markup delegates.
  void OnModuleButton(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  void OnHyperlink(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);

 protected:
  // The markup sees every message first: buttons, links, hover, wheel.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnPaint();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnShowDesc();
  void OnShowInfo();
  void OnManagePresets();
  void OnMoveUp();
  void OnMoveDown();
  void OnUpdateShowDesc(CCmdUI* pCmdUI);
  void OnUpdateShowInfo(CCmdUI* pCmdUI);
  void OnUpdateManagePresets(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  struct SPendingRun {
    CString module;
    VXDragDropData payload;
    CString preset;
    bool hasPayload = false;
    bool includeSubItems = false;
  };

  void RegisterOptions();
  std::vector<plat::ui::WindowMapPart> MappedCards() const;
  void ReleasePage();
  void RunPending();
  // The module whose card lies under the last right-click point; null when none.
  CRKImportExport* ContextModule() const;
  // Reads the stored order map into the map; false when the value does not hold together.
  static bool ReadOrderMap(CRKFile& file, std::map<CString, DWORD>& map);
  void RankItems();
  // ---- the page's markup (RKIEUIModuleWndPage.cpp)
  CString PageMarkup(int nScrollWidth) const;
  CString CardMarkup(const CRKIEManager::SViewItem& item, const CRKImportExport& module, int nWidth) const;
  CString CardTexts(const CRKIEManager::SViewItem& item, const CRKImportExport& module) const;
  CString CardAction(const CRKIEManager::SViewItem& item, const CRKImportExport& module) const;
  CString IconSource(const CRKImportExport& module) const;
  // ----

  CRKIEManager* m_pManager;
  std::vector<CRKIEManager::SViewItem> m_items;
  CXTPMarkupUIElement* m_pPage = nullptr;
  std::unique_ptr<CDropTarget> m_pDropTarget;
  SPendingRun m_pending;
  // A run waits for timer 2 or is going on.
  bool m_bRunPending = false;
  CString m_strContextModule;
  std::map<CString, DWORD> m_orderMap;
  // MoveModule changed the map and storing it has not succeeded since.
  bool m_bOrderChanged = false;
  CPoint m_ptLastRClick;
  CString m_strMarkup;
  // The colours and sizes of the page being built (read at the start of BuildPage).
  COLORREF m_crBack = RGB(50, 50, 50), m_crText{}, m_crPreset{};
  CString m_strFontSmall, m_strFontMedium, m_strFontLarge;  // 9, 10 and 12 points
  int m_nButtonWidth = 100, m_nButtonHeight = 32;
};
