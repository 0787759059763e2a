// The records of this user's tool runs and the journal of the tool's writes
// in progress (see VXETWriteJournal.h).
#include "engine/metabase/VXETWriteJournal.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "base/TZLLogfile.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kEtWriteJournalSource = u"VXETWriteJournal";
constexpr const char16_t* kEtWriteJournalRecord = u"orvida-exiftool-writes.txt";
// A file time (100 ns units) a second long: the kernel stamps a new file
// with a clock that may lag the note's by a tick.
constexpr ULONGLONG kEtWriteJournalSecond = 10000000;

// One line: "<tool id> <tool start> <note time> <size> <last write> <path>".
struct EtWriteJournalNote {
  DWORD tool = 0;
  ULONGLONG toolStart = 0;
  ULONGLONG noted = 0;
  ULONGLONG size = 0;
  ULONGLONG lastWrite = 0;
  std::u16string path;

  std::string Line() const {
    return std::to_string(tool) + " " + std::to_string(toolStart) + " " + std::to_string(noted) + " " +
           std::to_string(size) + " " + std::to_string(lastWrite) + " " + plat::ToUtf8(path);
  }
  static bool Parse(const std::string& line, EtWriteJournalNote& note) {
    std::istringstream fields(line);
    std::string path;
    if (!(fields >> note.tool >> note.toolStart >> note.noted >> note.size >> note.lastWrite)) return false;
    if (!std::getline(fields >> std::ws, path) || path.empty()) return false;
    note.path = plat::FromUtf8(path);
    return true;
  }
};

ULONGLONG EtWriteJournalTime(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The file's size and last write; false when it is not there.
bool EtWriteJournalStat(const std::u16string& path, ULONGLONG& size, ULONGLONG& lastWrite) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  lastWrite = EtWriteJournalTime(data.ftLastWriteTime);
  return true;
}

bool EtWriteJournalInFolder(const std::u16string& path, const CString& folder) {
  return path.size() > static_cast<size_t>(folder.GetLength()) &&
         CString(path.substr(0, static_cast<size_t>(folder.GetLength())).c_str()).CompareNoCase(folder) == 0;
}

enum class EtWriteJournalOutcome { eNothingLeft, eRemoved, eKept };

// A note whose tool has gone. The tool names its temporary after the POSIX
// path it was sent; one last written before the note is not of this write.
EtWriteJournalOutcome EtWriteJournalSettle(CTZLLogfile* log, const EtWriteJournalNote& note) {
  const std::optional<std::string> posix = plat::ToPosixPath(note.path);
  if (!posix) return EtWriteJournalOutcome::eNothingLeft;
  FILETIME written{};
  if (!plat::ExactFileLastWriteTime(*posix + "_exiftool_tmp", &written) ||
      EtWriteJournalTime(written) + kEtWriteJournalSecond < note.noted)
    return EtWriteJournalOutcome::eNothingLeft;
  const std::u16string temporary = plat::ToWindowsPath(*posix + "_exiftool_tmp").value_or(note.path + u"_exiftool_tmp");
  ULONGLONG size = 0, lastWrite = 0;
  if (!EtWriteJournalStat(note.path, size, lastWrite) || size != note.size || lastWrite != note.lastWrite) {
    if (log)
      log->AddWarning((u"ExifTool: a write was cut short and the file has changed since; its temporary copy stays "
                       u"beside it and may be the whole one: " +
                       temporary)
                          .c_str(),
                      1, __LINE__, kEtWriteJournalSource);
    return EtWriteJournalOutcome::eKept;
  }
  const bool removed = DeleteFileW(temporary.c_str()) != FALSE;
  if (log)
    log->AddWarning(((removed ? u"ExifTool: removed the temporary copy a write cut short left: "
                              : u"ExifTool: the temporary copy a write cut short left cannot be removed: ") +
                     temporary)
                        .c_str(),
                    1, __LINE__, kEtWriteJournalSource);
  return removed ? EtWriteJournalOutcome::eRemoved : EtWriteJournalOutcome::eKept;
}

}  // namespace

void etrecords::ChangeRecord(const std::u16string& name,
                             const std::function<bool(std::vector<std::string>& lines)>& change) {
  char16_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return;
  const std::u16string path = std::u16string(folder, length) + name;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 400; ++attempt) {
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(5);
  }
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text;
  char chunk[16384];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(std::move(line));
  if (change(lines)) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    DWORD written = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
        (out.empty() || WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr)))
      SetEndOfFile(file);
  }
  CloseHandle(file);
}

// Start times are boot time plus ticks since boot, and the kernel's boot
// time, read by two processes, can differ by a second; a process id is not
// taken again within a second of its last start.
bool etrecords::SameStart(ULONGLONG now, ULONGLONG noted) {
  if (now == 0 || noted == 0) return false;
  return (now > noted ? now - noted : noted - now) <= 100;
}

void VXETWriteJournal::Begin(DWORD tool, const std::vector<std::u16string>& files) {
  const ULONGLONG toolStart = plat::ProcessStartTime(tool);
  if (files.empty() || toolStart == 0) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  std::vector<std::string> added;
  for (const std::u16string& path : files) {
    EtWriteJournalNote note{tool, toolStart, EtWriteJournalTime(now), 0, 0, path};
    // A file not there yet (a new sidecar) is noted as missing.
    EtWriteJournalStat(path, note.size, note.lastWrite);
    added.push_back(note.Line());
  }
  etrecords::ChangeRecord(kEtWriteJournalRecord, [&](std::vector<std::string>& lines) {
    lines.insert(lines.end(), added.begin(), added.end());
    return true;
  });
}

void VXETWriteJournal::End(DWORD tool, const std::vector<std::u16string>& files) {
  if (files.empty()) return;
  etrecords::ChangeRecord(kEtWriteJournalRecord, [&](std::vector<std::string>& lines) {
    const size_t before = lines.size();
    std::erase_if(lines, [&](const std::string& line) {
      EtWriteJournalNote note;
      return EtWriteJournalNote::Parse(line, note) && note.tool == tool &&
             std::find(files.begin(), files.end(), note.path) != files.end();
    });
    return lines.size() != before;
  });
}

int VXETWriteJournal::Settle(CTZLLogfile* log, const CString* folder) {
  int removed = 0;
  etrecords::ChangeRecord(kEtWriteJournalRecord, [&](std::vector<std::string>& lines) {
    const size_t before = lines.size();
    std::erase_if(lines, [&](const std::string& line) {
      EtWriteJournalNote note;
      // A line no program of ours could have written is of no use to anyone.
      if (!EtWriteJournalNote::Parse(line, note)) return true;
      if (folder && !EtWriteJournalInFolder(note.path, *folder)) return false;
      if (etrecords::SameStart(plat::ProcessStartTime(note.tool), note.toolStart)) return false;
      const EtWriteJournalOutcome outcome = EtWriteJournalSettle(log, note);
      if (outcome == EtWriteJournalOutcome::eRemoved) ++removed;
      // A temporary kept beside a changed file keeps its note, so that it
      // is still known as the system's own.
      return outcome != EtWriteJournalOutcome::eKept;
    });
    return lines.size() != before;
  });
  return removed;
}
