#pragma once
// The two plain-text category lists the category import reads besides its
// own category schema file: the category set file of the previous major
// version (".RKCS") and a list whose TAB indents give the hierarchy. Neither
// is ever written.
//
// Category set file, part 1: one category per line, fields split by ";"
// (path with "." between levels, formula, description, colour (hex), flags
// (hex), sort sequence (hex), two texts, three hex numbers); a "|" opens and
// a second one closes a stretch in which ";" and line breaks are text; CR
// outside one is dropped. Part 2 begins at the first unquoted "[" of a
// line's first field: packs "[path]" followed by file lines
// "full path|checksum (hex)|media id|serial (decimal)".
//
// The parser knows nothing of the import module: the thesaurus manager
// reads the same files through it. Pure text work on any thread; nothing
// throws.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

// One category line of a category set file.
struct SCategoryRecord3x {
  CString path;
  CString formula;
  CString description;
  DWORD color = 0;
  bool colorValid = false;
  DWORD flags = 0;
  // 0 when empty, unreadable or negative; -1 when the line had fewer than 6 fields.
  int sortSequence = -1;
  CString text7;
  CString text8;
  DWORD number9 = 0;
  DWORD number10 = 0;
  DWORD number11 = 0;
  // The category the import created or found for the record; 0 while none.
  UINT target = 0;
};

// The file lines of one category of a category set file's part 2.
struct SFilePack3x {
  // The category path with "|" between its levels.
  CString path;
  std::vector<CString> lines;
};

// Fills both lists (emptied first). The records come sorted by sort
// sequence, then path (with case), equal ones in file order. A pack is kept
// when it has a name and at least one file line. A last line without a line
// break: part 1 keeps the fields a ";" stored before it, part 2 reads it
// whole. False when the file cannot be read as text.
bool ParseCategoryFile3x(const CString& path, std::vector<SCategoryRecord3x>& records,
                         std::vector<SFilePack3x>& packs);
// The same over a text already read.
void ParseCategoryText3x(const CString& text, std::vector<SCategoryRecord3x>& records,
                         std::vector<SFilePack3x>& packs);

// A hexadecimal number as the file's fields carry it: an optional sign and
// "0x", then at least one digit; reading stops at the first other
// character, the value wraps to 32 bits. False without a digit.
bool ReadHexNumber3x(const CString& text, DWORD& value);

// Splits at every "."; each "." ends a level (an empty one too), the text
// after the last one is a level when not empty. True when a level results.
bool SplitCategoryPath(const CString& path, std::vector<CString>& levels);

// The line from the position up to a line break (consumed); CR is dropped.
// The text's end also ends a line: true while a line was read.
bool ReadTextLine(const CString& text, int& position, CString& line);

// A line of a tab-indented list: TABs before its first other character count
// into the depth, later ones are dropped; a line ends at LF, at CR (with an
// LF right after it) or at the text's end. True while the text goes on or
// the line is not empty.
bool ReadTabbedLine(const CString& text, int& position, CString& line, int& depth);
