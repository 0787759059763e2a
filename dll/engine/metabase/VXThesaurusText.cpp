// One entry's element tree as indented text (a TAB per level, groups in
// brackets, synonyms in braces), and the combination of two thesauri in
// memory: importing another's entries and merging them element by element.
//
// A name that the plain form would read back otherwise (a bracket, which a
// read of groups removes, braces around an element's name or in a synonym)
// is written escaped: a backslash, which no name may hold, before its text
// inside the brackets or braces; what follows the backslash is the name as
// it stands. Every other name keeps the plain form.
#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace {

// Turns an element tree into tab-indented UTF-8 text and back, and combines two thesauri in
// memory. Export walks the tree and writes one line per name; import splits the text, decodes each
// line and rebuilds the nesting from the tabs with a stack of parent IDs. The writing and the
// reading of a name must change together, or names no longer survive the round trip. Import of a
// thesaurus matches entries by shared tag keys and replaces them, while merging matches by ID and
// descends level by level. The bits of flags mean different things in the text functions and in
// the merge functions.
constexpr int kThesaurusTextMergeLogLevel = 10;

// The lines of a text: each ends at LF, CR or CR LF.
std::vector<CString> ThesaurusTextLines(const CString& text) {
  std::vector<CString> lines;
  CString line;
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.Empty();
      // CR LF is one line end: "a", CR LF, "b" gives two lines, not three with an empty one
      // between.
      if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts, but a text that ends with one adds no empty line.
  if (!line.IsEmpty()) lines.push_back(line);
  return lines;
}

// All of its letters upper-case, and at least one letter that has a case.
bool ThesaurusTextAllUpper(const CString& line) {
  CString upper = line;
  CString lower = line;
  upper.MakeUpper();
  lower.MakeLower();
  // "ANIMALS 2" passes; "123" does not, because its upper and lower forms are the same.
  return upper == line && lower != line;
}

constexpr char16_t kThesaurusTextEscape = u'\\';

// Whether the plain form of the name would read back as another name or kind.
bool ThesaurusTextNeedsEscape(const CString& name, bool synonym) {
  // Reading with flag 2 removes every bracket in a line, so a plain "a[b]c" would come back as
  // "abc".
  if (name.FindOneOf(u"[]") >= 0) return true;
  if (synonym) return name.FindOneOf(u"{}") >= 0;
  // An element's name is mistaken for a synonym only with braces at both ends: "{x}" is escaped,
  // "a{b}" stays plain. In a synonym any brace counts, since the read removes them all.
  return name.Left(1) == u"{" && name.Right(1) == u"}";
}

CString ThesaurusTextWritten(const CString& name, bool synonym) {
  return ThesaurusTextNeedsEscape(name, synonym) ? CString(kThesaurusTextEscape) + name : name;
}

struct SThesaurusTextLine {
  CString name;
  bool group = false;
  bool synonym = false;
};

// An escaped line: its text inside the brackets or braces (or the whole
// line) starts with the backslash. False for a line of the plain form.
bool ThesaurusTextReadEscaped(const CString& line, UINT flags, SThesaurusTextLine& read) {
  // Must run before the plain form is tried, which would strip brackets and braces that belong to
  // the name.
  const int length = line.GetLength();
  if (length >= 1 && line[0] == kThesaurusTextEscape) {
    read.name = line.Mid(1);
    return true;
  }
  // The shortest enclosed form is a bracket or brace pair around the backslash alone, three
  // characters.
  if (length < 3 || line[1] != kThesaurusTextEscape) return false;
  // Drops the opening sign, the backslash and the closing sign only. In the six characters [\a]b]
  // the three from position 2 remain, giving the name "a]b".
  const CString inner = line.Mid(2, length - 3);
  if (line[0] == u'[' && line[length - 1] == u']') {
    // Without flag 2 brackets are part of the name, as in the plain form.
    read.group = (flags & 2) != 0;
    read.name = read.group ? inner : u"[" + inner + u"]";
    return true;
  }
  if (line[0] == u'{' && line[length - 1] == u'}') {
    read.synonym = true;
    read.name = inner;
    return true;
  }
  return false;
}

SThesaurusTextLine ThesaurusTextRead(CString line, UINT flags) {
  SThesaurusTextLine read;
  if (ThesaurusTextReadEscaped(line, flags, read)) return read;
  if (flags & 2) {
    // The group mark is taken from both ends before the brackets are removed. With flag 2
    // "[Animals]" becomes the group "Animals"; without it the brackets stay in the name.
    if (line.Left(1) == u"[" && line.Right(1) == u"]") read.group = true;
    line.Remove(u'[');
    line.Remove(u']');
  }
  if (line.Left(1) == u"{" && line.Right(1) == u"}") {
    read.synonym = true;
    line.Remove(u'{');
    line.Remove(u'}');
  }
  read.name = line;
  return read;
}

// Only the entry's ID is rewritten down the tree; the elements keep their own IDs and parent IDs,
// so their links to each other still hold.
void ThesaurusTextRelink(VXThesaurus::SElement& element, const CString& entryID) {
  element.EntryID = entryID;
  for (VXThesaurus::SElement& child : element.Elements) ThesaurusTextRelink(child, entryID);
}

void ThesaurusTextExport(const std::vector<VXThesaurus::SElement>& elements, int depth, const CString& langID,
                         UINT flags, CString& text) {
  for (const VXThesaurus::SElement& element : elements) {
    const auto name = std::find_if(element.Names.begin(), element.Names.end(),
                                   [&](const VXThesaurus::SValue& n) { return n.LangID() == langID; });
    // An element without a name in exactly this language is left out together with everything
    // below it, since the recursion is skipped too.
    if (name == element.Names.end()) continue;
    const CString tabs(u'\t', depth);
    CString line;
    const CString written = ThesaurusTextWritten(name->Value(), false);
    // Flag 1 writes the top level as groups even where the elements are none, so a read with flag
    // 2 marks them as groups.
    if (element.Group() || (depth == 0 && (flags & 1)))
      line.Format(u"%s[%s]\r\n", tabs.GetString(), written.GetString());
    else
      line.Format(u"%s%s\r\n", tabs.GetString(), written.GetString());
    text += line;
    if (flags & 2) {
      for (const VXLangString& synonym : element.Synonyms) {
        if (synonym.LangID() != langID) continue;
        // One tab deeper than its element, which makes the import see the element as the synonym's
        // parent.
        line.Format(u"%s\t{%s}\r\n", tabs.GetString(), ThesaurusTextWritten(synonym.Value(), true).GetString());
        text += line;
      }
    }
    ThesaurusTextExport(element.Elements, depth + 1, langID, flags, text);
  }
}

// With flag 2 the other's element replaces ours whole; else they merge.
template <typename Merger>
void ThesaurusTextMergeList(std::vector<VXThesaurus::SElement>& list, const std::vector<VXThesaurus::SElement>& other,
                            UINT flags, Merger&& merge) {
  for (const VXThesaurus::SElement& theirs : other) {
    const auto ours = std::find_if(list.begin(), list.end(),
                                   [&](const VXThesaurus::SElement& e) { return e.ID == theirs.ID; });
    if (ours == list.end()) {
      // An element we lack is copied with its whole subtree.
      list.push_back(theirs);
    } else if (flags & 2) {
      *ours = theirs;
    } else {
      merge(*ours, theirs);
    }
  }
  // Flag 4 reduces the list to the other's elements, in the other's order. Ours A, B, C and theirs
  // C, A, D first become A, B, C, D and then C, A, D. The loop above must run first, so that the
  // new ones are there to be kept.
  if (flags & 4) {
    std::vector<VXThesaurus::SElement> kept;
    for (const VXThesaurus::SElement& theirs : other) {
      const auto ours = std::find_if(list.begin(), list.end(),
                                     [&](const VXThesaurus::SElement& e) { return e.ID == theirs.ID; });
      if (ours != list.end()) kept.push_back(std::move(*ours));
    }
    list = std::move(kept);
  }
}

}  // namespace

// ---- text

bool VXThesaurus::ImportText(const CString& entryID, const CString& path, const CString& langID, UINT flags) {
  try {
    CSingleLock lock(&m_csKeywords, TRUE);
    ClearVKWPathMap();
    STEntry* entry = nullptr;
    if (!GetEntry(entryID, entry)) return false;
    CString text;
    const bool read = CRKFile::ReadTextFile(path.GetString(), text, 0, false);
    if (!read) return false;
    // Flag 1 adds to the present elements instead of replacing them. Clearing waits until the file
    // has been read, so an unreadable one costs nothing.
    if (!(flags & 1)) entry->Elements.clear();

    // The IDs of the levels above the current line, the nearest last. For A, one tab B, two tabs
    // C, one tab D, the stack is empty at A, holds A at B, A and B at C, and A again at D.
    std::vector<CString> parents;
    int previousDepth = 0;
    CString previousID;
    for (CString line : ThesaurusTextLines(text)) {
      int depth = 0;
      while (depth < line.GetLength() && line[depth] == u'\t') ++depth;
      line = line.Mid(depth);
      // Tabs inside the line go as well, as a tab has a meaning only as indentation.
      line.Remove(u'\t');
      const bool upper = ThesaurusTextAllUpper(line);
      line.Trim();
      if (line.IsEmpty()) continue;

      SElement element;
      element.EntryID = entryID;
      // The text carries no IDs, so each line gets a new one.
      VXGUID::GenerateGUID(element.ID, true, false);
      const SThesaurusTextLine read = ThesaurusTextRead(line, flags);
      if (read.group) element.Flags |= SElement::eFlagGroup;
      const bool synonym = read.synonym;
      line = read.name;
      // A line such as "[]" has no name left. It is skipped before previousDepth and previousID
      // change, so it does not disturb the nesting.
      if (line.IsEmpty()) continue;
      element.Names.emplace_back(langID, line, CString());
      // With flag 4 a line in capitals becomes a group even without brackets.
      if ((flags & 4) && upper) element.Flags |= SElement::eFlagGroup;

      CString parent;
      if (depth == previousDepth) {
        if (!parents.empty()) parent = parents.back();
      } else if (depth > previousDepth) {
        if (!previousID.IsEmpty()) {
          // A jump over several levels pushes the same parent once for each, so that later pops
          // match the depths. After A at 0 and B at 3 the stack holds A three times; C at 1 pops
          // two and still finds A as its parent.
          for (int i = previousDepth; i < depth; ++i) parents.push_back(previousID);
          parent = previousID;
        }
      } else {
        for (int i = depth; i < previousDepth && !parents.empty(); ++i) parents.pop_back();
        // Happens when the text began indented and no parent was ever pushed. The line then counts
        // as top level: after a first line at 2 and B at 1, a further line at 1 becomes B's child,
        // not its sibling.
        if (parents.empty()) depth = 0;
        if (!parents.empty()) parent = parents.back();
      }

      EResult added = Ok;
      // A synonym with no element above it is added as an ordinary element at the top level.
      if (synonym && !parent.IsEmpty()) {
        added = AddSynonym(parent, VXLangString(langID, line.GetString()), 0);
      } else {
        added = AddElem(entryID, parent.IsEmpty() ? nullptr : parent.GetString(), true, element, 0, true, false);
      }
      if (added == DuplicateName) {
        // The name is there already: what follows deeper belongs to that element.
        SElement* existing = nullptr;
        // Lets an import with flag 1 extend a tree: if "Animals" exists, a deeper "Cat" goes below
        // the existing element rather than below the new ID, which was not added.
        if (GetEntry(entryID, entry) && entry->GetElemByValue(VXLangString(langID, line.GetString()), existing))
          element.ID = existing->ID;
      }
      previousDepth = depth;
      previousID = element.ID;
    }
    if (GetEntry(entryID, entry)) SortEntry(*entry, true, nullptr);
    if (m_live) Flush();
    return read;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::ExportText(const CString& path, const CString& entryID, const CString& langID, UINT flags) {
  try {
    STEntry* entry = nullptr;
    if (!GetEntry(entryID, entry)) return false;
    CString text;
    ThesaurusTextExport(entry->Elements, 0, langID, flags, text);
    // The UTF-8 byte order mark.
    std::string bytes = "\xEF\xBB\xBF";
    bytes += VXCharConvert::ToUTF8(text);
    // A seam of the tests fails the write halfway, after so many bytes.
    m_exportWritten = 0;
    const bool failHalfway = m_exportFailsAfter > 0;
    // Written aside and moved into place: a failed write leaves an older file as it was.
    const DWORD written = plat::WriteFileAside(path.str(), [&](HANDLE file) {
      const DWORD size = static_cast<DWORD>(failHalfway ? bytes.size() / 2 : bytes.size());
      DWORD done = 0;
      // A short write counts as a failure, so a cut-off file does not replace the older one.
      if (!WriteFile(file, bytes.data(), size, &done, nullptr) || done != size) return false;
      return !failHalfway;
    });
    if (written != ERROR_SUCCESS) {
      if (CTZLLogfile* log = Log()) log->AddError(written, u"Exporting the thesaurus as text", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// ---- combining thesauri

bool VXThesaurus::Import(const VXThesaurus& other, bool clear) {
  try {
    CSingleLock lock(&m_csKeywords, TRUE);
    ClearVKWPathMap();
    CTZLLogfile* log = Log();
    if (clear) {
      if (log) log->AddInformal(u"  Clearing current thesaurus", 2, __LINE__, RK_SOURCE_FILE);
      Clear();
    }
    for (const STEntry& theirs : other.Entries()) {
      // Entries match when they share at least one tag key, whatever their IDs: keys 10, 11 and
      // 11, 40 match. An entry without keys matches none and is added.
      auto ours = std::find_if(m_entries.begin(), m_entries.end(), [&](const STEntry& entry) {
        return std::any_of(entry.MDKeys.begin(), entry.MDKeys.end(), [&](UINT key) {
          return std::find(theirs.MDKeys.begin(), theirs.MDKeys.end(), key) != theirs.MDKeys.end();
        });
      });
      CString text;
      if (ours != m_entries.end()) {
        text.Format(u"  Replacing existing entry %s with %s", ours->ID.GetString(), theirs.ID.GetString());
        if (log) log->AddInformal(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
        // Saved first because the assignment overwrites it. Our entry keeps its ID, so the copied
        // elements, which still name the other's entry, have to be relinked.
        const CString id = ours->ID;
        *ours = theirs;
        ours->ID = id;
        for (SElement& element : ours->Elements) ThesaurusTextRelink(element, id);
        for (const SElement& element : ours->Elements) AddUsedIDs(element);
      } else {
        text.Format(u"  Adding entry %s", theirs.ID.GetString());
        if (log) log->AddInformal(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
        AddEntry(theirs);
      }
    }
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Bits of flags: 1 appends entry names instead of overwriting them, 2 replaces matching elements
// whole, 4 drops elements the other lacks, 8 keeps our element names where both have the language.
bool VXThesaurus::Merge(const VXThesaurus& other, UINT flags) {
  try {
    CSingleLock lock(&m_csKeywords, TRUE);
    ClearVKWPathMap();
    CTZLLogfile* log = Log();
    for (const STEntry& theirs : other.Entries()) {
      STEntry* ours = nullptr;
      CString text;
      if (GetEntry(theirs.ID, ours)) {
        text.Format(u"  Updating existing entry for ID %s", theirs.ID.GetString());
        if (log) log->AddInformal(text.GetString(), kThesaurusTextMergeLogLevel, __LINE__, RK_SOURCE_FILE);
        MergeEntry(*ours, theirs, flags);
      } else {
        text.Format(u"  Adding new entry for ID %s", theirs.ID.GetString());
        if (log) log->AddInformal(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
        m_entries.push_back(theirs);
      }
    }
    ClearVKWPathMap();
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::MergeEntry(STEntry& entry, const STEntry& other, UINT flags) {
  CSingleLock lock(&m_csKeywords, TRUE);
  for (const VXLangString& name : other.Names) {
    const auto same = std::find_if(entry.Names.begin(), entry.Names.end(),
                                   [&](const VXLangString& n) { return n.LangID() == name.LangID(); });
    // With flag 1 an entry can end up with two names in one language. Without it the other's text
    // replaces ours, and only languages we lack are appended.
    if (!(flags & 1) && same != entry.Names.end())
      same->Value() = name.Value();
    else
      entry.Names.push_back(name);
  }
  // Tag keys, sort type and flags of our entry stay as they are; just names and elements are
  // merged.
  ThesaurusTextMergeList(entry.Elements, other.Elements, flags,
                         [&](SElement& ours, const SElement& theirs) { MergeElem(ours, theirs, flags); });
  ClearVKWPathMap();
  return true;
}

bool VXThesaurus::MergeElem(SElement& element, const SElement& other, UINT flags) {
  CSingleLock lock(&m_csKeywords, TRUE);
  for (const SValue& name : other.Names) {
    const auto same = std::find_if(element.Names.begin(), element.Names.end(),
                                   [&](const SValue& n) { return n.LangID() == name.LangID(); });
    if (same == element.Names.end()) {
      element.Names.push_back(name);
    } else if (!(flags & 8)) {
      same->Value() = name.Value();
      same->Desc = name.Desc;
    }
  }
  // Added names stand at the end until this sort. The order matters beyond looks: the custom sort
  // of elements compares positions in this list.
  std::stable_sort(element.Names.begin(), element.Names.end(),
                   [](const SValue& a, const SValue& b) { return static_cast<const VXLangString&>(a) < b; });
  // Descends to the children with the same flags, so replacing and dropping apply at each level
  // reached. Synonyms, key, sort type and flags of a merged element remain ours.
  ThesaurusTextMergeList(element.Elements, other.Elements, flags,
                         [&](SElement& ours, const SElement& theirs) { MergeElem(ours, theirs, flags); });
  ClearVKWPathMap();
  return true;
}
