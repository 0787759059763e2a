// The IPTC user file import dialog and its parser (see DlgThesMgrImportRKIPTCUSR.h).
#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "resources/VXRMDialogData.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgThesMgrExportText.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "win32/Crt.h"

namespace {

constexpr const char16_t* kUserFileLogSource = u"DlgThesMgrImportRKIPTCUSR";
constexpr int kUserFilePrefixLengths = 10;

bool UserFileBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A list number read as _wtol reads it: white space, a sign, the leading
// digits (none give 0); the result kept as an unsigned 32-bit number. Digits
// that do not fit 32 bits fail: _wtol's overflow would name another list.
bool UserFileListNumber(const CString& value, UINT& number) {
  LPCTSTR p = value.GetString();
  while (*p && iswspace(*p)) ++p;
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  uint64_t magnitude = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - u'0');
    if (magnitude > UINT32_MAX) return false;
  }
  number = static_cast<UINT>(negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude));
  return true;
}

// The pending text of a field line becomes a field unless empty or a comment.
void UserFileAddField(CString& pending, std::vector<CString>& fields) {
  if (!pending.IsEmpty() && pending[0] != u';') fields.push_back(pending);
}

// The keywords a list does not hold yet, added without extra terms. Sorted
// first, a new list's keywords each go in at the end of the tree, with no
// walk down from its root (a list of a million keywords is no rare file).
void UserFileAddKeywords(std::vector<CString>& read, SUserFileKeywords& keywords) {
  std::sort(read.begin(), read.end(), SUserFileKeyLess());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  const bool fresh = keywords.empty();
  for (CString& keyword : read) {
    if (fresh)
      keywords.try_emplace(keywords.end(), std::move(keyword));
    else
      keywords.try_emplace(std::move(keyword));
  }
}

void UserFileLog(bool error, const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    if (error)
      log->AddError(text.GetString(), line, kUserFileLogSource);
    else
      log->AddWarning(text.GetString(), 1, line, kUserFileLogSource);
  }
}

}  // namespace

// ---- the parser

bool CDlgThesMgrImportRKIPTCUSR::ReadLine(LPCTSTR& pos, CString& line) {
  line.Empty();
  bool atLineStart = true, inQuotes = false;
  while (*pos) {
    const char16_t c = *pos;
    if (c == u'"') {
      // The quote stands on a character, so the one after it is at worst the terminating zero.
      if (pos[1] == u'"') {
        line += u'"';
        pos += 2;
        continue;
      }
      inQuotes = !inQuotes;
    } else if (UserFileBlank(c)) {
      if (inQuotes || !atLineStart) line += c;
    } else if (c == u'\r') {
      if (inQuotes)
        line += c;
      else
        atLineStart = false;
    } else if (c == u'\n') {
      if (inQuotes) {
        line += c;
      } else if (!line.IsEmpty() && line[0] != u';') {
        ++pos;
        return true;
      } else {
        line.Empty();
        atLineStart = true;
      }
    } else {
      line += c;
      atLineStart = false;
    }
    ++pos;
  }
  return false;
}

bool CDlgThesMgrImportRKIPTCUSR::ReadFields(LPCTSTR& pos, std::vector<CString>& fields) {
  fields.clear();
  CString pending;
  bool skipBlanks = true, inQuotes = false;
  while (*pos) {
    const char16_t c = *pos;
    if ((c == u'[' || c == u']') && !inQuotes) return false;
    if (c == u'"') {
      if (pos[1] == u'"') {
        pending += u'"';
        pos += 2;
        continue;
      }
      if (inQuotes) {
        UserFileAddField(pending, fields);
        pending.Empty();
      }
      inQuotes = !inQuotes;
    } else if (UserFileBlank(c)) {
      if (inQuotes || !skipBlanks) pending += c;
    } else if (c == u'\r') {
      if (inQuotes)
        pending += c;
      else
        skipBlanks = false;
    } else if (c == u'\n') {
      if (inQuotes) {
        pending += c;
      } else {
        UserFileAddField(pending, fields);
        if (!fields.empty()) {
          ++pos;
          return true;
        }
        pending.Empty();
        skipBlanks = true;
      }
    } else {
      skipBlanks = false;
      // Separators between quoted fields vanish.
      if (inQuotes) pending += c;
    }
    ++pos;
  }
  return false;
}

void CDlgThesMgrImportRKIPTCUSR::SplitKeyword(const CString& line, CString& key, CString& value) {
  const std::u16string_view text = line.view();
  size_t i = 0;
  while (i < text.size() && UserFileBlank(text[i])) ++i;
  const size_t keyStart = i;
  while (i < text.size() && !UserFileBlank(text[i])) ++i;
  key = CString(std::u16string(text.substr(keyStart, i - keyStart)).c_str());
  while (i < text.size() && UserFileBlank(text[i])) ++i;
  value = CString(std::u16string(text.substr(i)).c_str());
  key.MakeUpper();
}

bool CDlgThesMgrImportRKIPTCUSR::ParseSection(LPCTSTR& pos, SUserFileData& data) {
  CString line, key, value;
  if (!ReadLine(pos, line)) return false;
  SplitKeyword(line, key, value);
  UINT number = 0;
  if (!UserFileListNumber(value, number)) return false;
  if (key == u"ID") {
    SUserFileKeywords& keywords = data.lists[number];
    std::vector<CString> read;
    while (ReadLine(pos, line) && line[0] != u']') {
      line.Trim();
      // A keyword of blanks only names nothing the thesaurus could hold.
      if (!line.IsEmpty()) read.push_back(line);
    }
    UserFileAddKeywords(read, keywords);
    return true;
  }
  if (key == u"SID") {
    const auto list = data.lists.find(number);
    if (list == data.lists.end()) return true;
    std::vector<CString> fields;
    while (ReadFields(pos, fields)) {
      if (fields.size() < 2) continue;
      const auto keyword = list->second.find(fields[0]);
      if (keyword == list->second.end()) continue;
      std::vector<CString>& terms = keyword->second;
      terms.insert(terms.begin(), fields.begin() + 1, fields.end());
    }
    return true;
  }
  return false;
}

bool CDlgThesMgrImportRKIPTCUSR::ParseFile(LPCTSTR text, SUserFileData& data) {
  if (!text) return false;
  LPCTSTR pos = text;
  CString line;
  bool result = false;
  while (ReadLine(pos, line)) {
    if (line[0] != u'[') continue;
    // The section reads ahead on a copy; this loop goes on from the header's next line.
    LPCTSTR ahead = pos;
    if (!ParseSection(ahead, data)) return false;
    result = true;
  }
  return result;
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgThesMgrImportRKIPTCUSR, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgThesMgrImportRKIPTCUSR::CDlgThesMgrImportRKIPTCUSR(CRKEngine5* pEngine, const CString& strFilePath,
                                                       CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR_IMPORT_RKIPTCUSR", pParent),
      m_pEngine(pEngine),
      m_strFilePath(strFilePath) {
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
}

CDlgThesMgrImportRKIPTCUSR::~CDlgThesMgrImportRKIPTCUSR() {
  if (m_wndEntries.GetSafeHwnd()) m_wndEntries.DestroyWindow();
  if (m_wndLanguage.GetSafeHwnd()) m_wndLanguage.DestroyWindow();
}

BOOL CDlgThesMgrImportRKIPTCUSR::OnInitDialog() {
  CWaitCursor wait;
  CRKDialogBase::OnInitDialog();
  CheckDlgButton(kIDParentGroups, m_nParentGroups ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDParentPattern, m_strParentPattern);
  FillPrefixLengths();
  m_nMode = 0;
  CheckRadioButton(kIDReplace, kIDMerge, kIDReplace);
  if (m_wndEntries.SubclassDlgItem(kIDEntries, this)) FillListBox(this, kIDEntries, kEntryList);
  FillLanguages();
  if (ReadUserFile()) PruneAndCheck();
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgThesMgrImportRKIPTCUSR::FillPrefixLengths() {
  for (int n = 1; n <= kUserFilePrefixLengths; ++n) {
    CString text;
    text.Format(u"%d", n);
    SendDlgItemMessageW(kIDPrefixLength, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  }
  SendDlgItemMessageW(kIDPrefixLength, CB_SETCURSEL, 0, 0);
}

void CDlgThesMgrImportRKIPTCUSR::FillLanguages() {
  if (m_wndLanguage.SubclassDlgItem(kIDLanguage, this)) ThesMgrFillLanguages(m_wndLanguage, m_pEngine);
}

bool CDlgThesMgrImportRKIPTCUSR::ReadUserFile() {
  m_data = SUserFileData();
  ULONGLONG size = 0;
  if (!VXFileSystem::GetFileSize(m_strFilePath, size)) {
    UserFileLog(false, CString(u"The user file cannot be read: ") + m_strFilePath, __LINE__);
    return false;
  }
  // Read whole, it would take all memory; read in part, its lists would end anywhere.
  if (size > kMaxFileBytes) {
    CString text;
    text.Format(u"The user file is too large to be one (%I64u bytes): %s", size, m_strFilePath.GetString());
    UserFileLog(false, text, __LINE__);
    return false;
  }
  CString text;
  if (!CRKFile::ReadTextFile(m_strFilePath.GetString(), text, 0, false)) {
    UserFileLog(false, CString(u"The user file cannot be read: ") + m_strFilePath, __LINE__);
    return false;
  }
  if (!ParseFile(text.GetString(), m_data)) {
    UserFileLog(false, CString(u"The user file holds no lists that can be read: ") + m_strFilePath, __LINE__);
    return false;
  }
  return true;
}

void CDlgThesMgrImportRKIPTCUSR::PruneAndCheck() {
  for (int line = m_wndEntries.GetCount() - 1; line >= 0; --line)
    if (!m_data.lists.contains(static_cast<UINT>(m_wndEntries.GetItemData(line)))) m_wndEntries.DeleteString(line);
  for (int line = 0; line < m_wndEntries.GetCount(); ++line) m_wndEntries.SetCheck(line, BST_CHECKED);
}

bool CDlgThesMgrImportRKIPTCUSR::AnyChecked() const {
  if (!m_wndEntries.GetSafeHwnd()) return false;
  for (int line = 0; line < m_wndEntries.GetCount(); ++line)
    if (m_wndEntries.GetCheck(line) == BST_CHECKED) return true;
  return false;
}

void CDlgThesMgrImportRKIPTCUSR::OnUpdateOK(CCmdUI* pCmdUI) { pCmdUI->Enable(AnyChecked()); }

void CDlgThesMgrImportRKIPTCUSR::CollectImports() {
  m_imports.clear();
  std::vector<VXRMDialogData::SListDataItem> items;
  GetResData().GetListData(kEntryList, items);
  for (int line = 0; line < m_wndEntries.GetCount(); ++line) {
    if (m_wndEntries.GetCheck(line) != BST_CHECKED) continue;
    const auto number = static_cast<UINT>(m_wndEntries.GetItemData(line));
    for (const VXRMDialogData::SListDataItem& item : items) {
      if (static_cast<UINT>(item.nListID) != number) continue;
      VXMetabase::STag tag;
      if (!m_pEngine || !m_pEngine->Metabase().GetTag(item.strKey, tag, true)) {
        CString text;
        text.Format(u"Tag not found for list entry %ld (%s)", static_cast<LONG>(number), item.strKey.GetString());
        UserFileLog(true, text, __LINE__);
        continue;
      }
      const auto list = m_data.lists.find(number);
      if (list != m_data.lists.end()) m_imports.push_back({number, list->second, tag.oid});
    }
  }
}

void CDlgThesMgrImportRKIPTCUSR::OnOK() {
  // Enter reaches OK whatever the button's state.
  if (!AnyChecked()) return;
  GetDlgItemTextW(kIDParentPattern, m_strParentPattern);
  CollectImports();
  m_strLanguage = ThesMgrChosenText(m_wndLanguage);
  const auto prefix = static_cast<int>(SendDlgItemMessageW(kIDPrefixLength, CB_GETCURSEL, 0, 0));
  m_nGroupPrefixLength = IsDlgButtonChecked(kIDAutoGroup) == BST_CHECKED ? prefix + 1 : 0;
  m_nMode = IsDlgButtonChecked(kIDMerge) == BST_CHECKED ? 1 : 0;
  m_nParentGroups = IsDlgButtonChecked(kIDParentGroups) == BST_CHECKED ? 1 : 0;
  CRKDialogBase::OnOK();
}
