// The category set file and tab-indented list readers (RKCategoryLists.h).
#include "src/app/importexport/RKCategoryLists.h"

#include <algorithm>

#include "base/RKFile.h"

namespace {

int ListsHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A hexadecimal number as "%x" reads it: an optional sign, an optional "0x",
// at least one digit; reading stops at the first other character. The
// value wraps to 32 bits; a minus negates it.
bool ListsReadHexDigits(const CString& text, DWORD& value) {
  // The output is written only on success, so a false return leaves the caller's value as it was;
  // ListsStoreField relies on this by presetting 0.
  int i = 0;
  const int length = text.GetLength();
  bool negative = false;
  if (i < length && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // The prefix is skipped only when a digit follows it. "0x1F" gives 31, while "0xZ" is read from
  // its own "0" and stops at the "x", giving 0 and true.
  if (i + 1 < length && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      i + 2 < length && ListsHexDigit(text[i + 2]) >= 0)
    i += 2;
  if (i >= length || ListsHexDigit(text[i]) < 0) return false;
  DWORD read = 0;
  for (; i < length && ListsHexDigit(text[i]) >= 0; ++i) read = read * 16 + static_cast<DWORD>(ListsHexDigit(text[i]));
  // The subtraction is unsigned, so it wraps instead of overflowing: "-1" gives 0xFFFFFFFF.
  value = negative ? static_cast<DWORD>(0u - read) : read;
  return true;
}

// Stores a field's trimmed text in the record by the field's number (1-11).
void ListsStoreField(SCategoryRecord3x& record, int field, CString text) {
  // Quote bars are already gone here, so blanks at the ends are cut even when they stood between
  // bars.
  text.Trim(u' ');
  DWORD number = 0;
  const bool readable = ListsReadHexDigits(text, number);
  switch (field) {
    case 1:
      record.path = text;
      break;
    case 2:
      record.formula = text;
      break;
    case 3:
      record.description = text;
      break;
    case 4:
      // The separate flag tells a stored colour 0 from a field that was empty or unreadable.
      if (!text.IsEmpty() && readable) {
        record.color = number;
        record.colorValid = true;
      }
      break;
    case 5:
      if (!text.IsEmpty()) record.flags = readable ? number : 0;
      break;
    case 6:
      // Unlike its neighbours this case also acts on an empty field, storing 0 over the default
      // -1. Numbers from 80000000 up turn negative as int and become 0 too.
      record.sortSequence = readable && static_cast<int>(number) >= 0 ? static_cast<int>(number) : 0;
      break;
    case 7:
      record.text7 = text;
      break;
    case 8:
      record.text8 = text;
      break;
    case 9:
      if (!text.IsEmpty()) record.number9 = readable ? number : 0;
      break;
    case 10:
      // An unreadable text gives 0xFFFFFFFF here, not 0; an empty one leaves the default 0.
      if (!text.IsEmpty()) record.number10 = readable ? number : static_cast<DWORD>(-1);
      break;
    case 11:
      if (!text.IsEmpty()) record.number11 = readable ? number : 0;
      break;
    default:
      break;
  }
}

void ListsKeepPack(std::vector<SFilePack3x>& packs, SFilePack3x& pack) {
  if (!pack.path.IsEmpty() && !pack.lines.empty()) {
    pack.path.Replace(u".", u"|");
    packs.push_back(std::move(pack));
  }
  // The reset runs for kept and dropped packs alike. It also gives a moved-from pack a defined,
  // empty state before the caller fills it again.
  pack = SFilePack3x();
}

}  // namespace

bool ReadHexNumber3x(const CString& text, DWORD& value) { return ListsReadHexDigits(text, value); }

bool ReadTextLine(const CString& text, int& position, CString& line) {
  line.Empty();
  const int length = text.GetLength();
  if (position >= length) return false;
  // A break at the very end starts no further line: "a\n" yields "a" and then false, while
  // "a\n\nb" yields "a", an empty line and "b".
  while (position < length) {
    const char16_t c = text[position++];
    if (c == u'\n') return true;
    if (c != u'\r') line += c;
  }
  return true;
}

bool ReadTabbedLine(const CString& text, int& position, CString& line, int& depth) {
  line.Empty();
  depth = 0;
  const int length = text.GetLength();
  bool leading = true;
  // A zero character ends the text. The position stays on it, so further calls return false as
  // well.
  while (position < length && text[position] != 0) {
    const char16_t c = text[position++];
    if (c == u'\n') return true;
    if (c == u'\r') {
      if (position < length && text[position] == u'\n') ++position;
      return true;
    }
    if (c == u'\t') {
      if (leading) ++depth;
      continue;
    }
    // A blank ends the indentation like any other character: blank, TAB, "A" gives depth 0 and the
    // line " A".
    leading = false;
    line += c;
  }
  return !line.IsEmpty();
}

bool SplitCategoryPath(const CString& path, std::vector<CString>& levels) {
  levels.clear();
  CString level;
  for (int i = 0; i < path.GetLength(); ++i) {
    // "a..b" gives "a", "" and "b"; "a.b." gives just "a" and "b"; a lone "." gives one empty
    // level and true.
    if (path[i] == u'.') {
      levels.push_back(level);
      level.Empty();
    } else {
      level += path[i];
    }
  }
  if (!level.IsEmpty()) levels.push_back(level);
  return !levels.empty();
}

void ParseCategoryText3x(const CString& text, std::vector<SCategoryRecord3x>& records,
                         std::vector<SFilePack3x>& packs) {
  records.clear();
  packs.clear();
  const int length = text.GetLength();
  int position = 0;
  int field = 1;
  bool quoted = false;
  bool partTwo = false;
  SCategoryRecord3x record;
  CString current;
  for (; position < length; ++position) {
    const char16_t c = text[position];
    // A bar only switches the state and is never stored, and it may stand in mid-field: "a|;|b"
    // becomes "a;b". This test must come before the quoted branch, or a stretch could not be
    // closed.
    if (c == u'|') {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      current += c;
      continue;
    }
    if (c == u';') {
      ListsStoreField(record, field, current);
      current.Empty();
      field = field == 11 ? 1 : field + 1;
    } else if (c == u'\n') {
      ListsStoreField(record, field, current);
      current.Empty();
      records.push_back(record);
      // Starting afresh keeps a short line from inheriting values of the line before; its missing
      // fields hold their defaults, such as sequence -1.
      record = SCategoryRecord3x();
      field = 1;
    } else if (c == u'\r') {
      // Dropped outside quotes.
    } else if (c == u'[' && field == 1) {
      // The position stays on the "[", so the loop below reads the first pack header whole. In
      // later fields, or between bars, "[" is ordinary text.
      partTwo = true;
      break;
    } else {
      current += c;
    }
  }
  // The field being read is not part of the record; those stored before are.
  if (!record.path.IsEmpty()) records.push_back(record);

  if (partTwo) {
    SFilePack3x pack;
    CString line;
    while (ReadTextLine(text, position, line)) {
      line.Trim();
      if (line.IsEmpty()) continue;
      if (line[0] == u'[') {
        // A new header closes the pack before it. At the first header that pack is still empty, so
        // nothing is kept.
        ListsKeepPack(packs, pack);
        const int close = line.Find(u']');
        // "[a.b]" has its "]" at index 4, so three characters from index 1 give "a.b". Without a
        // "]" the rest of the line is the name.
        pack.path = close < 0 ? line.Mid(1) : line.Mid(1, close - 1);
      } else {
        pack.lines.push_back(line);
      }
    }
    // No header follows the last pack, so it has to be handed over here.
    ListsKeepPack(packs, pack);
  }

  // Records that never reached field 6 carry -1 and come before those with 0. Among equal
  // sequences a parent precedes its children, because its path is a prefix of theirs.
  std::stable_sort(records.begin(), records.end(), [](const SCategoryRecord3x& a, const SCategoryRecord3x& b) {
    if (a.sortSequence != b.sortSequence) return a.sortSequence < b.sortSequence;
    return a.path.Compare(b.path.GetString()) < 0;
  });
}

bool ParseCategoryFile3x(const CString& path, std::vector<SCategoryRecord3x>& records,
                         std::vector<SFilePack3x>& packs) {
  // Clearing before the read means a failure leaves both lists empty instead of holding an earlier
  // file's content.
  records.clear();
  packs.clear();
  CString text;
  if (!CRKFile::ReadTextFile(path.GetString(), text, 0, true)) return false;
  ParseCategoryText3x(text, records, packs);
  return true;
}
