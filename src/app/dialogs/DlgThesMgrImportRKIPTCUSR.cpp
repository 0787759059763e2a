// The IPTC user file import dialog and its parser (see DlgThesMgrImportRKIPTCUSR.h).
#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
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

// The pending text of a field line becomes a field unless empty or a
// comment; pending is left to be emptied.
void UserFileAddField(CString& pending, std::vector<CString>& fields) {
  if (!pending.IsEmpty() && pending[0] != u';') fields.push_back(std::move(pending));
}

// Characters of a field line that only go in (in quotes) or vanish (outside).
bool UserFileFieldPlain(char16_t c, bool inQuotes) {
  return c > u']' ||
         (c != 0 && c != u'"' && !UserFileBlank(c) && c != u'\r' && c != u'\n' && (inQuotes || (c != u'[' && c != u']')));
}

// Keywords in exact code-unit order, sorted on the next four code units
// held in the entry (zeros past a text's end, which no line holds) so that
// most comparisons read no text; only runs that agree so far read on.
struct SUserFileSortEntry {
  uint64_t key;
  const char16_t* text;  // where the text stays while it is sorted
  size_t length;
  size_t index;  // the order the texts came in
  std::u16string_view view() const { return {text, length}; }
};

constexpr size_t kUserFileSortUnits = 4;
// Runs this short, or that agree this far, sort by comparisons of the texts
// (which bounds the depth of the sort's calls whatever a file holds).
constexpr size_t kUserFileSortSmall = 16;
constexpr size_t kUserFileSortDeepest = 64;
// Fewer entries than this sort by comparisons; more by the key's bytes.
constexpr size_t kUserFileSortRadix = 1024;
// How far ahead a walk over entries in sorted order asks for their texts.
constexpr size_t kUserFileSortAhead = 16;
// Steps along the tree before a look-up from its root.
constexpr size_t kUserFileTermsWalk = 32;

uint64_t UserFileSortKey(const SUserFileSortEntry& entry, size_t depth) {
  uint64_t key = 0;
  for (size_t i = depth; i < depth + kUserFileSortUnits; ++i) key = key << 16 | (i < entry.length ? entry.text[i] : 0u);
  return key;
}

// Equal texts in the order they were read. Entries sorted from a depth
// agree on every unit before it (or end there alike), which need not be
// compared again.
struct SUserFileTextLess {
  size_t depth = 0;
  bool operator()(const SUserFileSortEntry& a, const SUserFileSortEntry& b) const {
    const size_t from = std::min({depth, a.length, b.length});
    const int order = a.view().substr(from).compare(b.view().substr(from));
    return order < 0 || (order == 0 && a.index < b.index);
  }
};

// Whether two texts are the same, read from their ends: neighbours in the
// sorted order mostly share their beginnings and differ near the end.
bool UserFileSameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = a.size(); i > 0; --i)
    if (a[i - 1] != b[i - 1]) return false;
  return true;
}

// By the key alone, a byte at a time from the lowest (bytes every key
// shares, as the high bytes of Latin text, move nothing).
void UserFileSortByKey(SUserFileSortEntry* first, SUserFileSortEntry* last, std::vector<SUserFileSortEntry>& scratch) {
  const size_t n = static_cast<size_t>(last - first);
  if (n < kUserFileSortRadix) {
    std::sort(first, last, [](const SUserFileSortEntry& a, const SUserFileSortEntry& b) { return a.key < b.key; });
    return;
  }
  if (scratch.size() < n) scratch.resize(n);
  SUserFileSortEntry* from = first;
  SUserFileSortEntry* to = scratch.data();
  for (unsigned shift = 0; shift < 64; shift += 8) {
    size_t counts[256] = {};
    for (size_t i = 0; i < n; ++i) ++counts[(from[i].key >> shift) & 0xFF];
    if (counts[(from[0].key >> shift) & 0xFF] == n) continue;
    size_t at = 0;
    for (size_t& count : counts) at += std::exchange(count, at);
    for (size_t i = 0; i < n; ++i) to[counts[(from[i].key >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

void UserFileSortFrom(SUserFileSortEntry* first, SUserFileSortEntry* last, size_t depth,
                      std::vector<SUserFileSortEntry>& scratch) {
  const size_t n = static_cast<size_t>(last - first);
  if (n < 2) return;
  if (n <= kUserFileSortSmall || depth >= kUserFileSortDeepest) {
    std::sort(first, last, SUserFileTextLess{depth});
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + kUserFileSortAhead < n) __builtin_prefetch(first[i + kUserFileSortAhead].text + depth);
    first[i].key = UserFileSortKey(first[i], depth);
  }
  UserFileSortByKey(first, last, scratch);
  const size_t next = depth + kUserFileSortUnits;
  for (SUserFileSortEntry* run = first; run != last;) {
    SUserFileSortEntry* end = run + 1;
    bool longer = run->length > next;
    for (; end != last && end->key == run->key; ++end) longer = longer || end->length > next;
    // Texts that end within the key agree whole (or differ only by zeros).
    if (longer)
      UserFileSortFrom(run, end, next, scratch);
    else if (end - run > 1)
      std::sort(run, end, SUserFileTextLess{next});
    run = end;
  }
}

// The indexes of the texts in exact code-unit order, equal texts in the
// order given; each text stays where it is meanwhile.
void UserFileSort(std::vector<SUserFileSortEntry>& order) {
  std::vector<SUserFileSortEntry> scratch;
  UserFileSortFrom(order.data(), order.data() + order.size(), 0, scratch);
}

// A list's keywords as read: their units one after the other, each with
// its place (its index the place, in the order read). Lines are read into
// one buffer, and each keyword is made a string of its own only as it goes
// into the tree, in the tree's order: the tree's nodes and their texts
// then lie in memory as the tree orders them.
struct SUserFileReadKeywords {
  std::u16string units;
  std::vector<SUserFileSortEntry> order;
};

// The keywords a list does not hold yet, added without extra terms. Sorted
// first, a new list's keywords each go in at the end of the tree, with no
// walk down from its root (a list of a million keywords is no rare file).
void UserFileAddKeywords(SUserFileReadKeywords& read, SUserFileKeywords& keywords) {
  std::vector<SUserFileSortEntry>& order = read.order;
  for (SUserFileSortEntry& entry : order) entry.text = read.units.data() + entry.index;
  UserFileSort(order);
  const bool fresh = keywords.empty();
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + kUserFileSortAhead < order.size()) __builtin_prefetch(order[i + kUserFileSortAhead].text);
    // A keyword twice in the list goes in once.
    if (i > 0 && UserFileSameText(order[i - 1].view(), order[i].view())) continue;
    CString keyword(order[i].view());
    if (fresh)
      keywords.try_emplace(keywords.end(), std::move(keyword));
    else
      keywords.try_emplace(std::move(keyword));
  }
}

// The extra terms of field lines (the keyword first, then its terms), each
// line's put in front of those its keyword has, line by line as read. The
// keywords are looked up in their order: the tree is walked on from the
// one found before, a few steps along its order, before a look-up from its
// root (whose nodes far from the root are each another read of memory).
void UserFileAddTerms(std::vector<std::vector<CString>>& lines, SUserFileKeywords& keywords) {
  std::vector<SUserFileSortEntry> order;
  order.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    order.push_back({0, lines[i].front().GetString(), static_cast<size_t>(lines[i].front().GetLength()), i});
  UserFileSort(order);
  auto at = keywords.begin();
  for (const SUserFileSortEntry& entry : order) {
    const std::u16string_view wanted = entry.view();
    for (size_t step = 0; at != keywords.end() && at->first.view() < wanted && step < kUserFileTermsWalk; ++step) ++at;
    if (at != keywords.end() && at->first.view() < wanted) at = keywords.lower_bound(lines[entry.index].front());
    if (at == keywords.end() || at->first.view() != wanted) continue;
    std::vector<CString>& fields = lines[entry.index];
    std::vector<CString>& terms = at->second;
    terms.insert(terms.begin(), std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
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

bool UserFilePrintable(char16_t c) { return c > u' ' && c < 0x7F; }

// A keyword line read straight onto the end of its list's buffer, so that
// its units are copied once; Trim as CString's (white space off both ends).
class UserFileKeywordLine {
 public:
  explicit UserFileKeywordLine(std::u16string& units) : m_units(units), m_start(units.size()) {}
  void Add(char16_t c) { m_units.push_back(c); }
  void Add(LPCTSTR run, size_t count) { m_units.append(run, count); }
  void Empty() { m_units.resize(m_start); }
  bool IsEmpty() const { return m_units.size() == m_start; }
  char16_t First() const { return m_units[m_start]; }
  void Trim() {
    // Printable ASCII at both ends is no white space: nothing to look at.
    if (UserFilePrintable(m_units[m_start]) && UserFilePrintable(m_units.back())) return;
    size_t end = m_units.size();
    while (end > m_start && iswspace(m_units[end - 1])) --end;
    size_t begin = m_start;
    while (begin < end && iswspace(m_units[begin])) ++begin;
    m_units.resize(end);
    m_units.erase(m_start, begin - m_start);
  }
  size_t Start() const { return m_start; }
  size_t Length() const { return m_units.size() - m_start; }

 private:
  std::u16string& m_units;
  size_t m_start;
};

// What a logical line keeps as it is read: its whole text, or (for the
// walk between sections, which looks at nothing else) its first character.
class UserFileWholeLine {
 public:
  explicit UserFileWholeLine(CString& line) : m_line(line) {}
  void Add(char16_t c) { m_line.AppendChar(c); }
  void Add(LPCTSTR run, size_t count) { m_line.Append(run, static_cast<int>(count)); }
  void Empty() { m_line.Empty(); }
  bool IsEmpty() const { return m_line.IsEmpty(); }
  char16_t First() const { return m_line[0]; }

 private:
  CString& m_line;
};

// No character a line holds is zero, so zero stands for none.
class UserFileLineStart {
 public:
  void Add(char16_t c) {
    if (!m_first) m_first = c;
  }
  void Add(LPCTSTR run, size_t) {
    if (!m_first) m_first = *run;
  }
  void Empty() { m_first = 0; }
  bool IsEmpty() const { return m_first == 0; }
  char16_t First() const { return m_first; }

 private:
  char16_t m_first = 0;
};

// Characters that change nothing of the reader's state once a line has
// begun: all but four, each of them '"' or below (one comparison for most).
bool UserFilePlain(char16_t c) { return c > u'"' || (c != 0 && c != u'"' && c != u'\r' && c != u'\n'); }

template <class Line>
bool UserFileReadLine(LPCTSTR& pos, Line& line) {
  line.Empty();
  bool atLineStart = true, inQuotes = false;
  while (*pos) {
    const char16_t c = *pos;
    if (c == u'"') {
      // The quote stands on a character, so the one after it is at worst the terminating zero.
      if (pos[1] == u'"') {
        line.Add(u'"');
        pos += 2;
        continue;
      }
      inQuotes = !inQuotes;
    } else if (UserFileBlank(c)) {
      if (inQuotes || !atLineStart) line.Add(c);
    } else if (c == u'\r') {
      if (inQuotes)
        line.Add(c);
      else
        atLineStart = false;
    } else if (c == u'\n') {
      if (inQuotes) {
        line.Add(c);
      } else if (!line.IsEmpty() && line.First() != u';') {
        ++pos;
        return true;
      } else {
        line.Empty();
        atLineStart = true;
      }
    } else {
      // The line has begun: the plain characters from here (blanks too) go in as one run.
      const LPCTSTR run = pos;
      do ++pos;
      while (UserFilePlain(*pos));
      line.Add(run, static_cast<size_t>(pos - run));
      atLineStart = false;
      continue;
    }
    ++pos;
  }
  return false;
}

}  // namespace

// ---- the parser

bool CDlgThesMgrImportRKIPTCUSR::ReadLine(LPCTSTR& pos, CString& line) {
  UserFileWholeLine whole(line);
  return UserFileReadLine(pos, whole);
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
      // The run of such characters this one starts at once; separators
      // between quoted fields vanish.
      const LPCTSTR run = pos;
      do ++pos;
      while (UserFileFieldPlain(*pos, inQuotes));
      if (inQuotes) pending.Append(run, static_cast<int>(pos - run));
      continue;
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

namespace {

// A section as ParseSection reads it. An ID section's lines are the very
// lines the file's walk between sections reads after the header (one
// reader, one start): resume, if asked for, is where that walk may go on,
// the start of the first keyword line that opens a section, or else the
// section's end.
bool UserFileParseSection(LPCTSTR& pos, SUserFileData& data, LPCTSTR* resume) {
  typedef CDlgThesMgrImportRKIPTCUSR Parser;
  CString line, key, value;
  if (!Parser::ReadLine(pos, line)) return false;
  Parser::SplitKeyword(line, key, value);
  UINT number = 0;
  if (!UserFileListNumber(value, number)) return false;
  if (key == u"ID") {
    SUserFileKeywords& keywords = data.lists[number];
    SUserFileReadKeywords read;
    LPCTSTR opening = nullptr;
    for (LPCTSTR start = pos;; start = pos) {
      // The line as ReadLine reads it; an unfinished last line or the section's end goes again.
      UserFileKeywordLine keyword(read.units);
      if (!UserFileReadLine(pos, keyword) || keyword.First() == u']') {
        keyword.Empty();
        break;
      }
      if (!opening && keyword.First() == u'[') opening = start;
      keyword.Trim();
      // A keyword of blanks only names nothing the thesaurus could hold.
      if (keyword.Length() > 0) read.order.push_back({0, nullptr, keyword.Length(), keyword.Start()});
    }
    UserFileAddKeywords(read, keywords);
    if (resume) *resume = opening ? opening : pos;
    return true;
  }
  if (key == u"SID") {
    const auto list = data.lists.find(number);
    if (list == data.lists.end()) return true;
    std::vector<std::vector<CString>> lines;
    std::vector<CString> fields;
    while (Parser::ReadFields(pos, fields))
      if (fields.size() >= 2) lines.push_back(std::move(fields));
    UserFileAddTerms(lines, list->second);
    return true;
  }
  return false;
}

}  // namespace

bool CDlgThesMgrImportRKIPTCUSR::ParseSection(LPCTSTR& pos, SUserFileData& data) {
  return UserFileParseSection(pos, data, nullptr);
}

bool CDlgThesMgrImportRKIPTCUSR::ParseFile(LPCTSTR text, SUserFileData& data) {
  if (!text) return false;
  LPCTSTR pos = text;
  UserFileLineStart line;
  bool result = false;
  while (UserFileReadLine(pos, line)) {
    if (line.First() != u'[') continue;
    // The section reads ahead on a copy; this loop goes on from the header's
    // next line, or from where the section says its own reading leaves it.
    LPCTSTR ahead = pos, resume = nullptr;
    if (!UserFileParseSection(ahead, data, &resume)) return false;
    result = true;
    if (resume) pos = resume;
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
