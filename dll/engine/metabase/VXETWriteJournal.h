#pragma once
// The journal of the metadata tool's writes in progress, so that a
// temporary copy the tool leaves beside a picture when it is killed while
// writing ("<path>_exiftool_tmp") is known as the system's own: a file of
// that name that no note names is a user's and is never touched.
//
// The journal is a record of this user's programs in the private temporary
// folder (beside the record of the tools started), one note a file: the
// tool given the write, when the note was made, and the file's size and last
// write then. A note goes when the tool has answered. A note whose tool no
// longer runs is settled: its temporary (made at or after the note) goes
// when the file is as noted, the tool having stopped before it changed the
// file; a file changed since keeps the temporary, which may then be the
// only whole copy, and the log names both.
//
// Calls take the record alone for a moment; any thread may call. Failures
// to read or write the record are silent: a write goes on without its note.
#include <functional>
#include <string>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

namespace etrecords {

// Opens the record of that name in the private temporary folder alone (the
// programs of this user take turns), hands its lines to change and writes
// back what change leaves when it answers true.
RKENGINE_API void ChangeRecord(const std::u16string& name, const std::function<bool(std::vector<std::string>& lines)>& change);
// Whether a start time read now names the process noted with the other.
bool SameStart(ULONGLONG now, ULONGLONG noted);

}  // namespace etrecords

class VXETWriteJournal {
 public:
  // Before the tool (by process id) is asked to write the files (Windows paths).
  static void Begin(DWORD tool, const std::vector<std::u16string>& files);
  // The tool answered for the files: their notes go.
  static void End(DWORD tool, const std::vector<std::u16string>& files);
  // Settles the notes whose tools no longer run; with a folder (in folder
  // form), only those of the files in it or below. The count of temporaries removed.
  static int Settle(CTZLLogfile* log, const CString* folder = nullptr);
};
