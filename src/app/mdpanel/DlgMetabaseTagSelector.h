#pragma once
// CDlgMetabaseTagSelector: the modal dialog in which the user picks one or
// several tags of the metadata store. Four tabs offer tags: the program's
// own tags (standard), the recently used ones ("metadata.tags.lru", the most
// recent first), the favourites ("metadata.tags.favs") and a result tree
// that a worker (CDlgMetabaseTagSelectorLoaderDelegate) fills by matching a
// group and a tag pattern against the store's definitions. What the user
// assigns (1023, a double click) goes into the selection list (1062): with
// multiple selection each tag once, in the order added; without it only the
// last one. After IDOK the caller reads m_selection, in that order. OK and
// Cancel both record the selection as recently used and store the dialog's
// settings (the "dialogs.tagsel." keys, "metadata.tags.od" and ".ea").
//
// The dialog never waits for the store on its own thread: while the store
// still loads (a large database's load, or one that never ends) the lists
// and the search wait for the store's report that it is ready, which comes
// as the message kMsgStoreReady; the busy animation runs meanwhile, and
// Cancel works throughout. A search stops the running one first and waits
// for it (its cancel event makes that quick); the worker hands its result
// over under its lock and tells the dialog with the registered message
// "CDlgMetabaseTSDelMsg" (wParam: the store's answer; lParam: the run's
// number, so that the message of a run stopped for a newer one is left
// alone), then gives up its thread's database connection.
//
// GUI thread only, but for the worker's Invoke. Error rule: a template that
// cannot be made ends DoModal with -1; a store without tags gives empty
// lists and an empty tree; a worker's failure leaves the tree empty;
// nothing throws.
#include <map>
#include <memory>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/controls/RKListBox.h"
#include "src/app/markup/MarkupListCtrl.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPTabControl.h"
#include "ui/XTPTreeCtrl.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDlgMetabaseTagSelector;
class CBitmap;
class VXPIP;

// The worker of one search: SelectGroups with the patterns and options the
// dialog gave it, its result kept under its lock until the dialog takes it.
class CDlgMetabaseTagSelectorLoaderDelegate : public VXDelegate {
 public:
  explicit CDlgMetabaseTagSelectorLoaderDelegate(VXMetabase* store);
  ~CDlgMetabaseTagSelectorLoaderDelegate() override;

  // The next run's request and the window told of its end; only while no
  // run is going.
  void Prepare(const CString& groupPattern, const CString& tagPattern, UINT options, UINT run, HWND target);
  DWORD Invoke() override;
  // Also ends a running selection early.
  void Kill() override;

  // The result groups; hold Lock() while reading them.
  const std::vector<VXMetabase::STagGroup>& Groups() const { return m_groups; }
  VXCriticalSection& Lock() { return m_lock; }
  const CString& GroupPattern() const { return m_groupPattern; }
  const CString& TagPattern() const { return m_tagPattern; }
  UINT Options() const { return m_options; }

 private:
  VXMetabase* m_store;
  HWND m_target = nullptr;
  CString m_groupPattern;
  CString m_tagPattern;
  UINT m_options = 0;
  UINT m_run = 0;
  std::vector<VXMetabase::STagGroup> m_groups;
  VXCriticalSection m_lock;
  CEvent m_cancel{FALSE, TRUE};
};

// One of the three list tabs: a window whose markup list fills it.
class CDlgMBTagSelListWnd : public CWnd {
 public:
  enum EKind : int { eKindRecent = 0, eKindFavourites = 1, eKindStandard = 2 };
  static constexpr UINT kIDList = 100;

  // The list: a letter typed jumps to the next item that begins with it.
  class CLB : public CMarkupListCtrl {
   public:
    // -2 when an item begins with the character (it is then the only one
    // selected and the caret); -1 leaves the key to the list box.
    int CharToItem(UINT nChar, int nIndex);

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };

  CDlgMBTagSelListWnd(EKind kind, CDlgMetabaseTagSelector* owner);
  // A tag's list item: its icon (none below 0) and its text, escaped.
  static CString ItemMarkup(const CString& text, LONG icon);
  BOOL Create(CWnd* parent, UINT nID);
  // The list anew: the stored ids (recent, favourites) or the store's own
  // tags (standard), each with its name and icon.
  void Fill();
  // The tag ids of the selected items, in list order.
  std::vector<UINT> SelectedTags() const;
  EKind Kind() const { return m_kind; }
  const char16_t* SettingsKey() const;
  CLB& List() { return m_list; }

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnListDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  void AddItem(UINT tag, const CString& text, LONG icon);
  EKind m_kind;
  CDlgMetabaseTagSelector* m_owner;
  CLB m_list;
};

// The result tree: groups with their tags; each item maps to (id, type).
class CMBTSTree : public CXTPTreeCtrl {
 public:
  enum EType : int { eTypeGroup = 0, eTypeTag = 1 };
  struct SItem {
    UINT id = 0;
    int type = eTypeGroup;
  };
  void ClearItems();
  HTREEITEM AddItem(HTREEITEM parent, const CString& text, int image, UINT id, int type);
  // Null when the item is not one of the tree's.
  const SItem* Find(HTREEITEM item) const;
  // The tag ids of the selected tag items, in tree order.
  std::vector<UINT> SelectedTags() const;

 private:
  std::map<HTREEITEM, SItem> m_items;
};

// The selection list: Delete asks the dialog to remove the selected entries.
class CLBResult : public CRKListBox {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CDlgMetabaseTagSelector : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 223;
  enum : int {
    kIDTabPlace = 1004, kIDTab = 500, kIDTree = 600, kIDRecent = 601, kIDFavourites = 602, kIDTags = 603,
    kIDGroupPattern = 1100, kIDPattern = 1091, kIDFind = 1092, kIDRegExp = 1093, kIDWithData = 1094,
    kIDExpandAll = 1095, kIDGroupLabel = 1314, kIDPatternLabel = 1315, kIDSelectedLabel = 1097,
    kIDSelection = 1062, kIDAssign = 1023, kIDRemove = 1098, kIDFavAdd = 1099, kIDRemoveFavRecent = 213,
    kIDCopy = 1129,
  };
  enum : UINT { kCmdResetPatterns = 45753, kMenuFind = 40116 };
  enum ETab : int { eTabStandard = 0, eTabRecent = 1, eTabFavourites = 2, eTabResults = 3 };
  // The search's option bits (SelectGroups').
  enum : UINT { kOptGroupName = 0x2, kOptDisplayName = 0x10, kOptPlainText = 0x20, kOptWithData = 0x40,
                kOptWritable = 0x80 };
  enum : UINT_PTR { kTimerSearch = 1, kTimerBusy = 2 };
  static constexpr UINT kSearchDelay = 100, kTypingDelay = 500, kBusyTick = 250;
  static constexpr size_t kMaxHistory = 20, kMaxRecent = 50;
  // The formatted names of the lists and the selection; the tree's.
  static constexpr UINT kNameFormat = 9, kTreeNameFormat = 1;
  static constexpr LONG kBusyBitmap = 2, kButtonBitmap = 87, kTreeImages = 52;
  static constexpr int kBusySide = 16, kBusyFrames = 8;
  static constexpr COLORREF kResultsTabColour = COLORREF(0xFFDCDC);
  // Posted to the dialog when the store it waits for reports ready.
  static constexpr UINT kMsgStoreReady = WM_APP + 223;

  static constexpr const char16_t* kKeyRecent = u"metadata.tags.lru";
  static constexpr const char16_t* kKeyFavourites = u"metadata.tags.favs";
  static constexpr const char16_t* kKeyStandard = u"metadata.tags.std";
  static constexpr const char16_t* kKeyWithData = u"metadata.tags.od";
  static constexpr const char16_t* kKeyExpandAll = u"metadata.tags.ea";
  static constexpr const char16_t* kKeyPatterns = u"dialogs.tagsel.masks";
  static constexpr const char16_t* kKeyGroupPatterns = u"dialogs.tagsel.gmasks";
  static constexpr const char16_t* kKeyLastGroup = u"dialogs.tagsel.gmasks.last";
  static constexpr const char16_t* kKeyLastTab = u"dialogs.tagsel.lasttab";

  CDlgMetabaseTagSelector(VXMetabase* store, bool multipleSelection, bool hideReadOnlyTags, CWnd* parent);
  ~CDlgMetabaseTagSelector() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The registered message of the worker.
  static UINT LoaderMessage();
  // The icon of a tag's media kind in the lists, and the tree's image.
  static LONG ListIcon(UINT category);
  static int TreeImage(UINT category);

  // ---- what the controls do
  // The selected tags of the current tab added (1023).
  void OnAssign();
  // One tag into the selection (see the top of the file).
  void AddToSelection(UINT tag);
  void OnRemove();
  void OnFavouritesAdd();
  void OnRemoveFavouriteOrRecent();
  // The selected tags as "{File.MD.key}" lines on the clipboard; false with
  // nothing selected or no clipboard.
  bool CopySelected();
  void OnCopy();
  // The find button: the search in kSearchDelay.
  void OnFind();
  void SelectTab(int tab);
  // The search now, or as soon as the store reports ready.
  void StartSearch();
  // ----

  bool IsMultipleSelection() const { return m_bMultipleSelection; }
  bool IsStoreReady() const { return m_bStoreReady; }
  bool IsBusyAnimating() const { return m_bBusy; }
  int GetCurrentTab() const;
  CXTPTabControl& GetTab() { return m_wndTab; }
  CMBTSTree& GetTree() { return m_wndTree; }
  CDlgMBTagSelListWnd& GetListWnd(CDlgMBTagSelListWnd::EKind kind);
  // The standard tags' list.
  CListBox& GetTagList() { return m_wndStandard.List(); }
  CListBox& GetSelectionList() { return m_wndSelection; }
  CDlgMetabaseTagSelectorLoaderDelegate* GetLoader() const { return m_pLoader.get(); }
  VXMetabase* GetStore() const { return m_pStore; }
  // How many results the tree was filled with so far.
  UINT GetResultsShown() const { return m_nResultsShown; }
  // The dialog whose modal run is going on, or null.
  static CDlgMetabaseTagSelector* RunningForTesting();

  std::vector<UINT> m_selection;
  // Handed to the standard list, which does not use it.
  bool m_bStandardFlag = false;

 protected:
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnLoaderDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnStoreReady(WPARAM wParam, LPARAM lParam);
  void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeInfoTip(NMHDR* pNMHDR, LRESULT* pResult);
  void OnPatternEdited();
  void OnPatternChosen();
  void OnResetPatterns();
  void OnUpdateRemove(CCmdUI* pCmdUI);
  void OnUpdateFavAdd(CCmdUI* pCmdUI);
  void OnUpdateRemoveFavRecent(CCmdUI* pCmdUI);
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // The tab control hands its pages' notifications to the dialog.
  class CTab : public CXTPTabControl {
   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };
  // A link the store's report reaches the dialog through while the window lives.
  struct SReadyLink;

  void CreateTabs();
  void SetButtonImages();
  void PlaceBusyAnimation();
  // The tag (kIDPattern) or group pattern box; null before the window.
  CComboBox* PatternBox(int nID);
  void LoadSettings();
  void LoadHistory(int nID, const char16_t* key, const std::vector<const char16_t*>& defaults);
  void StoreSettings();
  void RecordRecent();
  void LayoutForTab(int tab);
  void RefillList(int tab);
  void WhenStoreReady();
  // The pattern box's text, added to its history when new.
  CString TakePattern(int nID);
  void RunSearch();
  void FillTree();
  void RefillSelection();
  std::vector<UINT> SelectedOfCurrentTab() const;
  void StartBusy();
  void StepBusy();
  void StopBusy();
  void Close(int result);

  VXMetabase* m_pStore;
  const bool m_bMultipleSelection;
  const bool m_bHideReadOnlyTags;
  CTab m_wndTab;
  CDlgMBTagSelListWnd m_wndRecent;
  CDlgMBTagSelListWnd m_wndFavourites;
  CDlgMBTagSelListWnd m_wndStandard;
  CMBTSTree m_wndTree;
  CLBResult m_wndSelection;
  CComboBox m_wndPatterns, m_wndGroupPatterns;
  CImageList m_treeImages;
  std::vector<std::unique_ptr<CBitmap>> m_buttonBitmaps;
  std::unique_ptr<CDlgMetabaseTagSelectorLoaderDelegate> m_pLoader;
  std::shared_ptr<SReadyLink> m_pReadyLink;
  bool m_bStoreReady = false;
  bool m_bSearchWaiting = false;
  UINT m_nRun = 0;
  UINT m_nResultsShown = 0;
  // The busy animation: the strip, the background under it, where, which frame.
  VXPIP* m_pBusyStrip = nullptr;
  std::unique_ptr<VXPIP> m_pBusyBackground;
  CPoint m_ptBusy;
  int m_nBusyFrame = 0;
  bool m_bBusy = false;
  ULONGLONG m_nBusyStepped = 0;
};
