#pragma once
// CRKControlKWCurrent: the chosen files' keywords in the keywords window, a
// markup page of hyperlinks (CRKControlKWListBase) whose look tells
// whether all or only some files carry a keyword, whether it is a synonym
// and whether it is marked for removal. A click promotes a keyword only
// some files carry to all of them, a second click puts it into the input
// line; its menu marks keywords for removal (with their synonyms), looks
// them up, queries them, copies and pastes them. The input line below it
// is CRKControlKWCurrentEditor (RKControlKWCurrentEditor.h).
//
// User-interface thread only. Both are children of the keywords window
// (CRKControlKeywordsWnd), which owns them, outlives them, computes the
// list from the files and writes changes back; these controls never write
// metadata. Item positions are 1-based in everything the control
// exchanges (markup tags, the selected index). Error rule: a clipboard
// block that does not hold what it announces adds nothing and beeps;
// failures of copy and paste are logged (source "RKControlKWCurrent");
// nothing here throws.
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKControlKWCurrentEditor.h"
#include "src/app/mdpanel/RKControlKWListBase.h"
#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
class CRKFile;
struct SAppEvent;

// One keyword of the current list.
struct SKWEntry {
  // Display flags, set by the owner as it reads the files: only some of the
  // chosen files carry it, it is a synonym of a thesaurus element.
  enum : DWORD { eDisplayPartial = 0x1, eDisplaySynonym = 0x2 };
  // State: added or promoted to all files and not yet written; marked for removal.
  enum : DWORD { eStateSet = 0x1, eStateRemove = 0x2 };
  DWORD nDisplay = 0;
  DWORD nState = 0;
  CString strText;
};
using SCurrentKeyword = SKWEntry;

class CRKControlKWCurrent : public CRKControlKWListBase {
 public:
  // Panel flags of the keywords panel read here.
  static constexpr DWORD kPanelFullPaths = 0x10, kPanelSingleColumn = 0x20, kPanelGroupColors = 0x1000;
  // Menus: one keyword's, and the list's.
  static constexpr LONG kMenuItem = 40128, kMenuGlobal = 40129;
  // The commands by the resource file's numbers of their names
  // (ID_MDCONTAINER_PANEL_KW_...); the next and previous file are the
  // panels' own.
  static constexpr UINT kCmdClear = 45900, kCmdFavAdd = 45903, kCmdShowInThesaurus = 45906,
                        kCmdAddToThesaurus = 45907, kCmdGotoGroup = 45908, kCmdQuery = 45909, kCmdRemove = 45910,
                        kCmdRestore = 45911, kCmdQueryAll = 45867, kCmdNextFile = 45877, kCmdPrevFile = 45878,
                        kCmdCopy = 57634, kCmdPaste = 57637;
  enum : UINT_PTR { eTimerItemMenu = 1, eTimerGlobalMenu = 2 };
  static constexpr UINT kMenuDelay = 100;
  // The answers of the paste question: keep the current keywords, or let
  // the pasted ones replace them. Cancelling pastes nothing.
  static constexpr int kPasteKeepAnswer = 1001, kPasteReplaceAnswer = 1002;
  static constexpr const char16_t* kPasteMessage = u"VXR_MSG_MDCONTAINER_PASTE_KEYWORDS";
  static constexpr const char16_t* kPasteCommaMessage = u"VXR_MSG_MDCONTAINER_PASTE_KEYWORDSCOMMACONVERT";
  static constexpr const char16_t* kLogSource = u"RKControlKWCurrent";
  // The markup engine parses no page longer than this; a longer list shows
  // the keywords that fit and how many more there are.
  static constexpr int kPageLimit = 1 << 20;
  static constexpr const char16_t* kMoreText = u"VXR_MDCONTAINER_PANEL_KW_CURRENT_MORE";

  explicit CRKControlKWCurrent(CRKControlKeywordsWnd* pOwner);
  ~CRKControlKWCurrent() override;

  // ---- the items
  void AssignItems(const std::vector<SCurrentKeyword>& items) { m_items = items; }
  std::vector<SKWEntry>& Entries() { return m_items; }
  const std::vector<SKWEntry>& Entries() const { return m_items; }
  void SetEntries(std::vector<SKWEntry> entries) { m_items = std::move(entries); }
  void Clear() { m_items.clear(); }
  // The page rebuilt, keeping its scroll position, before it is next
  // painted or clicked (the keywords window's changes come in bursts).
  void Refresh(bool bRecalc);
  // Keywords that contain the text (ignoring case) are highlighted, the
  // others dimmed; empty: none.
  void SetFilter(const CString& strFilter) { m_strFilter = strFilter; }
  const CString& GetFilter() const { return m_strFilter; }
  // 1-based; -1 when none.
  LONG GetSelectedIndex() const { return m_nSelected; }
  void SetSelectedIndex(LONG nIndex) { m_nSelected = nIndex; }
  // The item at the selected index, or null when the index is stale.
  const SKWEntry* SelectedItem() const;

  // ---- the page
  void BuildMarkup() override;
  // The item's colours and style attribute (empty for none).
  void GetItemStyle(const SKWEntry& item, bool bGroupColors, COLORREF& crText, COLORREF& crBack,
                    CString& strStyle);
  void OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) override;
  void OnHyperlinkRightButtonDown(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) override;
  // One added after the base's; nothing here.
  virtual void OnItemsChanged() {}

  // ---- the commands
  void RemoveSelected();
  void Copy();
  void Paste();
  // The keyword-list block of format 520 (after the manager's header):
  // the count, then per item its state, flags and text.
  static void WriteKeywordBlock(CRKFile& stream, const std::vector<const SKWEntry*>& items);
  // The texts of a block; false, and none, when the count or a text's
  // length passes the bytes the block holds.
  static bool ReadKeywordBlock(CRKFile& stream, std::vector<CString>& texts);

 protected:
  VXRMHotKeyManager* HotKeys() override { return m_pHotKeys.get(); }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnTimer(UINT_PTR nIDEvent);
  // The hot key of removing every keyword, as the keywords panel does.
  void OnClear();
  void OnUpdateWritable(CCmdUI* pCmdUI);
  void OnRemove();
  void OnUpdateRemove(CCmdUI* pCmdUI);
  void OnShowInThesaurus();
  void OnAddToThesaurus();
  void OnFavAdd();
  void OnGotoGroup();
  void OnQuery();
  void OnQueryAll();
  void OnNextFile();
  void OnPrevFile();
  void OnUpdateItemCommand(CCmdUI* pCmdUI);
  void OnUpdateWritableItemCommand(CCmdUI* pCmdUI);
  void OnUpdateQueryAll(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdatePaste(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsReadOnly() const;
  CString HierarchySeparator() const;
  CString KeywordSeparator() const;
  DWORD PanelFlags() const;
  // One item's hyperlink in the page.
  CString ItemMarkup(const SKWEntry& item, LONG nIndex, bool bSingleColumn, bool bFullPaths, bool bGroupColors,
                     const CString& strSize, const CString& strUpperFilter);
  // The note of the keywords the page has no room for.
  CString MoreMarkup(LONG nLeftOut, bool bSingleColumn) const;
  void ShowMenu(LONG nMenuID);
  // Adds the clipboard's keywords: format 520 first, else its text.
  void PasteFromClipboard();

  std::vector<SKWEntry> m_items;
  LONG m_nSelected = -1;
  CString m_strFilter;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
