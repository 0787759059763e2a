#pragma once
// CDlgAnnoTag: the modal dialog that edits the tag of an annotation (for a
// face region, the person's keyword). It offers the tags used last in this
// database (newest first) and the person keywords of the thesaurus: the
// elements below each root path of engine option 251 (";"-separated,
// double quotes around a path that holds ";"), as "Parent|Child" paths with
// the metadata store's hierarchy separator. Typing filters the suggestions
// half a second after it pauses: those that begin with the text first, then
// those that hold it further in. Choosing a line takes its text; a double
// click takes it and closes the dialog as OK does.
//
// The caller may give a screen position for the top-left corner; the
// dialog then stays within the parent's rectangle where it fits, and within
// the work area of its monitor in any case. OK keeps the tag at the end of
// "dlg.annotag.recent" (per user in the database's settings, oldest first,
// at most 20, each tag once) and sets the position back to -1.
//
// The suggestions are built once for the object (ClearSuggestions makes the
// next opening build them again), so an owner that keeps the dialog pays
// for the thesaurus walk only once.
//
// GUI thread only. Error rule: without an open engine, a virtual-keywords
// entry or paths in option 251 there are no suggestions; nothing throws; a
// template that cannot be made ends DoModal with -1.
#include <cstddef>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKEngine5;

class CDlgAnnoTag : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 426;
  static constexpr int kIDTag = 1263, kIDRecent = 1063, kIDSuggestions = 1062;
  static constexpr UINT_PTR kFilterTimer = 1;
  static constexpr UINT kFilterDelay = 500;
  static constexpr const char16_t* kKeyRecent = u"dlg.annotag.recent";
  static constexpr size_t kMaxRecent = 20;

  explicit CDlgAnnoTag(CWnd* pParent);
  ~CDlgAnnoTag() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  void ClearSuggestions() { m_suggestions.clear(); }
  const std::vector<CString>& Suggestions() const { return m_suggestions; }

  // Appends the suggestions below the element, depth first in the
  // children's order: a child with a name in the metadata store's language
  // gives that name (with a prefix: the prefix, the separator and the
  // name), and its children follow with its name as their prefix. A child
  // without a name in that language gives nothing, nor does its subtree:
  // a path through a name of another language would be no keyword of this
  // one. The language and the separator are those of the program's engine.
  static void CollectSuggestions(const CString& strPrefix, const VXThesaurus::SElement& element,
                                 std::vector<CString>& suggestions);
  static void CollectSuggestions(const CString& strPrefix, const VXThesaurus::SElement& element,
                                 std::vector<CString>& suggestions, const CString& strLangID,
                                 const CString& strSeparator);
  // Every suggestion of the engine's thesaurus under the roots of option
  // 251, in root order; empty without the engine, the entry or the roots.
  static std::vector<CString> BuildSuggestions(CRKEngine5* engine);
  // The suggestions the filter text (trimmed, any case) keeps, in the order
  // the list shows them.
  static std::vector<CString> FilterSuggestions(const std::vector<CString>& suggestions, const CString& strText);
  // The recent list after the tag was used: at the end, once, at most
  // kMaxRecent entries.
  static std::vector<CString> AddRecent(std::vector<CString> recent, const CString& strTag);

  CString m_strTag;
  int m_nPosX = -1;
  int m_nPosY = -1;

 protected:
  void OnTagChanged();
  void OnTimer(UINT_PTR nIDEvent);
  void OnRecentSelChange();
  void OnSuggestionSelChange();
  void OnRecentDblClk();
  void OnSuggestionDblClk();
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void Place();
  void RunFilter();
  // The list's chosen line in the edit, as the dialog's own change.
  void TakeLine(CListBox& list);
  static std::vector<CString> LoadRecent();

  std::vector<CString> m_suggestions;
  bool m_bUpdating = false;
  CEdit m_wndTag;
  CListBox m_wndRecent;
  CListBox m_wndSuggestions;
};
