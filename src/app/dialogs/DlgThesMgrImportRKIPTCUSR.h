#pragma once
// CDlgThesMgrImportRKIPTCUSR: which keyword lists of an IPTC user file come
// into the thesaurus, and how. The file is read and parsed as the dialog
// opens; its list shows the IPTC fields of the resource file's dialog data
// "IDC_LIST_ENTRIES" (text, list number, the text key of a metadata tag),
// only those the file holds a list for and all checked when it parsed. OK
// needs one field checked at least and leaves one import record per checked
// field with a known tag and a list, in list order; the caller imports them.
//
// The parser reads a file that came from elsewhere: it stops at the text's
// terminating zero and never looks further than one character past the
// one it stands on (which is at worst that zero). A file over
// kMaxFileBytes is not read at all.
//
// GUI thread only (the parser's static members on any thread). Error rule:
// an unreadable or unparsable file is logged and leaves the list complete
// and unchecked (no message); an unknown tag is logged and its field left
// out; nothing throws; a template that cannot be made ends DoModal with -1.
#include <map>
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKEngine5;

// Exact code-unit order, as CString::Compare orders, without measuring
// either text again at every step of a look-up.
struct SUserFileKeyLess {
  bool operator()(const CString& a, const CString& b) const { return a.view() < b.view(); }
};

// The keywords of one list in exact code-unit order, each with its extra
// terms (duplicates kept).
typedef std::map<CString, std::vector<CString>, SUserFileKeyLess> SUserFileKeywords;

// The lists of a user file by their numbers.
struct SUserFileData {
  std::map<UINT, SUserFileKeywords> lists;
};

// One IPTC field to import.
struct SUserFileImport {
  UINT nListID = 0;
  SUserFileKeywords keywords;
  UINT nTagID = 0;
};

class CDlgThesMgrImportRKIPTCUSR : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1321;
  static constexpr int kIDEntries = 1123, kIDReplace = 1124, kIDMerge = 1125, kIDLanguage = 1020;
  static constexpr int kIDAutoGroup = 1057, kIDPrefixLength = 1022, kIDParentPattern = 1009, kIDParentGroups = 1059;
  static constexpr const char16_t* kEntryList = u"IDC_LIST_ENTRIES";
  // A user file holds a few thousand keywords; one this large is no such file.
  static constexpr ULONGLONG kMaxFileBytes = 64ull * 1024 * 1024;

  // Neither is owned; the engine outlives the dialog.
  CDlgThesMgrImportRKIPTCUSR(CRKEngine5* pEngine, const CString& strFilePath, CWnd* pParent);
  ~CDlgThesMgrImportRKIPTCUSR() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // ---- the parser; text is zero-terminated, the position moves on
  static bool ParseFile(LPCTSTR text, SUserFileData& data);
  static bool ParseSection(LPCTSTR& pos, SUserFileData& data);
  // One logical line (quotes, comments and empty lines handled); false at
  // the end of the text, whose unfinished last line is not returned.
  static bool ReadLine(LPCTSTR& pos, CString& line);
  // One line of quoted fields; false at a bracket outside quotes (not
  // consumed) or at the end of the text.
  static bool ReadFields(LPCTSTR& pos, std::vector<CString>& fields);
  // The key upper-cased, the value with its inner and trailing blanks.
  static void SplitKeyword(const CString& line, CString& key, CString& value);
  // ----

  // After IDOK.
  std::vector<SUserFileImport> m_imports;
  CString m_strLanguage;
  int m_nMode = 0;
  int m_nParentGroups = 1;
  CString m_strParentPattern;
  int m_nGroupPrefixLength = 0;

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool AnyChecked() const;
  void FillPrefixLengths();
  void FillLanguages();
  bool ReadUserFile();
  void PruneAndCheck();
  void CollectImports();

  CRKEngine5* m_pEngine;
  CString m_strFilePath;
  SUserFileData m_data;
  CCheckListBox m_wndEntries;
  CComboBox m_wndLanguage;
};
