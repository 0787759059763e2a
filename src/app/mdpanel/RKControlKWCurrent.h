#pragma once
// CRKControlKWCurrent: the list of the chosen files' keywords in the
// keywords window, with marks for keywords only some files carry, for
// synonyms and for keywords marked for removal. CRKControlKWCurrentEditor:
// the text box below it where keywords are typed, or where all keywords
// are edited as one text (text mode); its commit hands the text to the
// keywords window.
//
// User-interface thread only. Both are children of the keywords window
// (CRKControlKeywordsWnd), which owns them and outlives them. Nothing here
// throws.
#include <vector>

#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
struct SAppEvent;

// One keyword of the current list.
struct SKWEntry {
  // Display flags.
  enum : DWORD { eDisplayPartial = 0x1, eDisplaySynonym = 0x2 };
  // State: set on all chosen files, remove.
  enum : DWORD { eStateSet = 0x1, eStateRemove = 0x2 };
  DWORD nDisplay = 0;
  DWORD nState = 0;
  CString strText;
};

class CRKControlKWCurrent : public CWnd {
 public:
  static constexpr int kRowHeight = 18;

  explicit CRKControlKWCurrent(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner) {}
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  std::vector<SKWEntry>& Entries() { return m_entries; }
  const std::vector<SKWEntry>& Entries() const { return m_entries; }
  void SetEntries(std::vector<SKWEntry> entries) { m_entries = std::move(entries); }
  void Clear() { m_entries.clear(); }
  // Repaints; bRecalc also drops rows the filter hides.
  void Refresh(bool bRecalc);
  // Entries whose text holds the filter (ignoring case) are shown; empty: all.
  void SetFilter(const CString& strFilter) { m_strFilter = strFilter; }
  const CString& GetFilter() const { return m_strFilter; }
  // The entries the filter lets through, in list order.
  std::vector<const SKWEntry*> VisibleEntries() const;
  void OnAppEvent(const SAppEvent& event);

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CRKControlKeywordsWnd* m_pOwner;
  std::vector<SKWEntry> m_entries;
  CString m_strFilter;
};

class CRKControlKWCurrentEditor : public CEdit {
 public:
  explicit CRKControlKWCurrentEditor(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner) {}

  CString GetText() const;
  // Sets the text without marking the editor modified.
  void SetText(const CString& strText);
  bool IsModified() const { return GetSafeHwnd() && GetModify(); }
  void SetModified(bool bModified) {
    if (GetSafeHwnd()) SetModify(bModified ? TRUE : FALSE);
  }
  void SetEditorReadOnly(bool bReadOnly);
  bool IsEditorReadOnly() const { return m_bReadOnly; }
  // In text mode the editor holds every keyword as one text.
  void SetTextMode(bool bTextMode) { m_bTextMode = bTextMode; }
  bool IsTextMode() const { return m_bTextMode; }
  // On: writing keeps every keyword of the list, not only the changed ones.
  void SetEditModeMark(bool bOn) { m_bEditModeMark = bOn; }
  bool GetEditModeMark() const { return m_bEditModeMark; }
  void OnAppEvent(const SAppEvent& event);
  // The typed text into the keywords window: in text mode every keyword is
  // marked for removal first, so that the text replaces them; then the
  // text's keywords are added with their synonyms and the editor emptied.
  void Commit();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CRKControlKeywordsWnd* m_pOwner;
  bool m_bReadOnly = false;
  bool m_bTextMode = false;
  bool m_bEditModeMark = false;
};
