#pragma once
// CDlgGroupAddMulti: the modal dialog that makes several categories at
// once below a category or beside it. The user types entries separated by
// ";" (a ";" between two "\" does not separate, a doubled "\" gives one);
// each entry is a path of names separated by "|", the first made below the
// parent, each further one below the one before. OK checks every entry's
// names with the engine and stays open while any is refused; after IDOK
// the caller reads GetNames, IsChildChoice and IsInheritChoice and hands
// them to the category task.
//
// Options: eOptionSiblings lets the user choose "beside", eOptionChildren
// "below" (chosen at the start when allowed, else "beside"), eOptionInherit
// shows the inherit check box.
//
// GUI thread only. Error rule: every refused entry shows the invalid-name
// message once; an empty text keeps the dialog open without a word; a
// category that cannot be read refuses silently; a template that cannot be
// made ends DoModal with -1.
#include <vector>

#include "src/app/controls/RKDialogBase.h"

class CRKEngine5;

class CDlgGroupAddMulti : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 177;
  static constexpr int kIDNames = 1263, kIDChild = 1202, kIDSibling = 1203, kIDInherit = 1388;
  enum EOption : DWORD { eOptionSiblings = 1, eOptionChildren = 2, eOptionInherit = 4 };

  CDlgGroupAddMulti(UINT nCategoryId, DWORD dwOptions, CWnd* pParent);
  ~CDlgGroupAddMulti() override;

  BOOL OnInitDialog() override;

  const std::vector<CString>& GetNames() const { return m_names; }
  bool IsChildChoice() const { return m_bChild; }
  bool IsInheritChoice() const { return m_bInherit; }

  // The entries of the text (the ";" rule above), empty ones dropped.
  static std::vector<CString> SplitEntries(const CString& text);
  // The names of one entry's path.
  static std::vector<CString> SplitPath(const CString& entry);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  // Fills the name list; false when an entry was refused or none was typed.
  bool ValidateNames();
  CRKEngine5* Engine() const;

  const UINT m_nCategoryId;
  const DWORD m_dwOptions;
  std::vector<CString> m_names;
  bool m_bChild = true;
  bool m_bInherit = false;
};
