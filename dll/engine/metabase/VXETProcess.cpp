#include "engine/metabase/VXETProcess.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "base/VXGUID.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXETWriteJournal.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace {

// The tools of this program that run now: KillExifToolProcessess ends them.
struct EtProcessRegistry {
  std::mutex mutex;
  std::map<DWORD, std::u16string> tools;
};

EtProcessRegistry& EtProcessTools() {
  static EtProcessRegistry* registry = new EtProcessRegistry;
  return *registry;
}

// ---- the record of the tools started and not yet seen to end, one line
// each: "<tool id> <tool start> <program id> <program start> <configuration>"
struct EtProcessNote {
  DWORD tool = 0;
  ULONGLONG toolStart = 0;
  DWORD program = 0;
  ULONGLONG programStart = 0;
  std::u16string config;
};

// Hands the record's notes to change and writes back what change leaves when it says so.
template <typename Change>
void EtProcessChangeRecord(Change change) {
  etrecords::ChangeRecord(u"orvida-exiftool-tools.txt", [&](std::vector<std::string>& lines) {
    std::vector<EtProcessNote> notes;
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      EtProcessNote note;
      std::string config;
      if (fields >> note.tool >> note.toolStart >> note.program >> note.programStart &&
          std::getline(fields >> std::ws, config)) {
        note.config = plat::FromUtf8(config);
        notes.push_back(std::move(note));
      }
    }
    if (!change(notes)) return false;
    lines.clear();
    for (const EtProcessNote& n : notes)
      lines.push_back(std::to_string(n.tool) + " " + std::to_string(n.toolStart) + " " + std::to_string(n.program) +
                      " " + std::to_string(n.programStart) + " " + plat::ToUtf8(n.config));
    return true;
  });
}

ULONGLONG EtProcessOwnStart() {
  static const ULONGLONG start = plat::ProcessStartTime(GetCurrentProcessId());
  return start;
}

bool EtProcessSameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

std::string EtProcessMarkerLine(ULONGLONG marker) { return "{ready" + std::to_string(marker) + "}"; }

// The first occurrence of a pattern at or after a position, as find gives
// it. A reply of many files is long and names dozens of paths, each looked
// for in all of it: the search skips ahead instead of trying every position
// (Horspool's rule, its shifts kept by a character's low byte: characters
// that share it share the smallest shift, which only skips less; the
// standard searcher hashes every character of the text for its shift).
class EtProcessSearch {
 public:
  // The pattern (not empty) must outlive the search.
  explicit EtProcessSearch(const std::u16string& pattern) : m_pattern(pattern) {
    const size_t m = pattern.size();
    m_shift.fill(m);
    for (size_t i = 0; i + 1 < m; ++i) m_shift[pattern[i] & 0xFF] = m - 1 - i;
  }
  size_t Find(const std::u16string& text, size_t from) const {
    const size_t m = m_pattern.size();
    if (from > text.size() || text.size() - from < m) return std::u16string::npos;
    const char16_t* const t = text.data();
    const char16_t* const p = m_pattern.data();
    const char16_t last = p[m - 1];
    for (size_t at = from; at + m <= text.size();) {
      const char16_t c = t[at + m - 1];
      if (c == last && std::char_traits<char16_t>::compare(t + at, p, m - 1) == 0) return at;
      at += m_shift[c & 0xFF];
    }
    return std::u16string::npos;
  }

 private:
  const std::u16string& m_pattern;
  std::array<size_t, 256> m_shift;
};

// Replaces whole occurrences of a path: the character after it ends it.
void EtProcessReplacePath(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  if (from.empty() || from == to) return;
  static constexpr std::u16string_view kEnds = u"'\"<\r\n\t,";
  const EtProcessSearch search(from);
  size_t at = search.Find(text, 0);
  while (at != std::u16string::npos) {
    const size_t after = at + from.size();
    if (after >= text.size() || kEnds.find(text[after]) != std::u16string_view::npos) {
      text.replace(at, from.size(), to);
      at = search.Find(text, at + to.size());
    } else {
      at = search.Find(text, at + 1);
    }
  }
}

// As the tool escapes text in its XML output.
std::u16string EtProcessXmlEscape(const std::u16string& s) {
  std::u16string e;
  for (char16_t c : s) {
    switch (c) {
      case u'&': e += u"&amp;"; break;
      case u'<': e += u"&lt;"; break;
      case u'>': e += u"&gt;"; break;
      case u'\'': e += u"&#39;"; break;
      case u'"': e += u"&quot;"; break;
      default: e += c;
    }
  }
  return e;
}

}  // namespace

VXETProcess::VXETProcess(VXETWrapper* pOwner) : m_pOwner(pOwner) {
  CString name;
  // A job without a name still ends its tool when it is closed.
  if (VXGUID::GenerateGUID(name)) m_job.Create(name.GetString());
  else m_job.Create(nullptr);
}

VXETProcess::~VXETProcess() {
  EndProcess(false);
  Unregister();
  // A tool that ended meanwhile keeps its note until now: the end is seen
  // on the tool's own watch, which must not wait for the record.
  if (m_notedTool != 0)
    EtProcessChangeRecord([this](std::vector<EtProcessNote>& notes) {
      return std::erase_if(notes, [this](const EtProcessNote& n) {
               return n.tool == m_notedTool && n.toolStart == m_notedStart;
             }) > 0;
    });
  // m_job closes last and ends a tool still alive.
}

void VXETProcess::Unregister() {
  EtProcessRegistry& r = EtProcessTools();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (m_dwRegisteredId) r.tools.erase(m_dwRegisteredId);
  m_dwRegisteredId = 0;
}

void VXETProcess::EndLeftBehindTools(const std::u16string& config, const std::u16string& posixConfig) {
  std::vector<std::pair<DWORD, ULONGLONG>> left;
  EtProcessChangeRecord([&](std::vector<EtProcessNote>& notes) {
    const size_t before = notes.size();
    std::erase_if(notes, [&](const EtProcessNote& n) {
      // A tool that ended, or whose id another process has taken since.
      if (!etrecords::SameStart(plat::ProcessStartTime(n.tool), n.toolStart)) return true;
      // A program that still runs keeps its tools.
      if (!EtProcessSameText(n.config, config) || etrecords::SameStart(plat::ProcessStartTime(n.program), n.programStart)) return false;
      left.emplace_back(n.tool, n.toolStart);
      return true;
    });
    return notes.size() != before;
  });
  for (const auto& [tool, start] : left) {
    // The handle stays with the process it was opened for, whatever takes its id later.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, tool);
    if (!process) continue;
    plat::ProcessDetails details;
    bool ours = etrecords::SameStart(plat::ProcessStartTime(tool), start) && plat::QueryOwnUserProcess(tool, &details, false);
    if (ours) {
      ours = false;
      const auto& args = details.arguments;
      for (size_t k = 0; k + 1 < args.size() && !ours; ++k) ours = args[k] == u"-config" && args[k + 1] == posixConfig;
    }
    if (ours) TerminateProcess(process, 9);
    CloseHandle(process);
  }
}

std::vector<std::pair<DWORD, std::u16string>> VXETProcess::RunningTools() {
  EtProcessRegistry& r = EtProcessTools();
  std::lock_guard<std::mutex> lock(r.mutex);
  return {r.tools.begin(), r.tools.end()};
}

void VXETProcess::NotifyStarted(LPCWSTR) {
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  m_strReply.clear();
  m_rawOutput.clear();
  m_rawError.clear();
  m_strErrorText.clear();
  m_bComplete = false;
  FILETIME started{};
  GetSystemTimeAsFileTime(&started);
  m_nStartedAt = (static_cast<ULONGLONG>(started.dwHighDateTime) << 32) | started.dwLowDateTime;
  const ULONGLONG now = GetTickCount64();
  m_nLastActivity = now;
  m_pOwner->m_nLastActivity = now;
  if (HANDLE h = ProcessHandle()) m_job.AssignProcess(h);
  {
    EtProcessRegistry& r = EtProcessTools();
    std::lock_guard<std::mutex> guard(r.mutex);
    m_dwRegisteredId = ProcessId();
    r.tools[m_dwRegisteredId] = m_pOwner->m_strExecutable;
  }
  // Found by the next program with this configuration should this one die;
  // the note of the tool this one replaces goes.
  const EtProcessNote note{ProcessId(), plat::ProcessStartTime(ProcessId()), GetCurrentProcessId(), EtProcessOwnStart(),
                           m_pOwner->ConfigPath()};
  const DWORD before = m_notedTool;
  const ULONGLONG beforeStart = m_notedStart;
  const bool noted = note.toolStart != 0 && note.programStart != 0;
  m_notedTool = noted ? note.tool : 0;
  m_notedStart = noted ? note.toolStart : 0;
  if (noted || before != 0)
    EtProcessChangeRecord([&](std::vector<EtProcessNote>& notes) {
      std::erase_if(notes, [&](const EtProcessNote& n) { return n.tool == before && n.toolStart == beforeStart; });
      if (noted) notes.push_back(note);
      return true;
    });
}

void VXETProcess::NotifyEnded() { Unregister(); }

void VXETProcess::ExpectReply(std::vector<ULONGLONG> markers,
                              std::vector<std::pair<std::string, std::u16string>> paths) {
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  m_markers = std::move(markers);
  // Longer paths first, so that one path is never replaced inside a longer one.
  std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  m_paths = std::move(paths);
  m_bComplete = false;
}

void VXETProcess::ClearOutput() {
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  m_strReply.clear();
  m_rawOutput.clear();
  m_rawError.clear();
  m_strErrorText.clear();
  m_bComplete = false;
}

std::u16string VXETProcess::Reply() const {
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  return m_strReply;
}

std::u16string VXETProcess::ErrorText() const {
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  return m_bComplete ? m_strErrorText : plat::FromUtf8(m_rawError);
}

bool VXETProcess::EndsWithMarker(const std::string& output, ULONGLONG marker) {
  // Output without a final line break (a binary value) runs into the marker.
  const std::string line = EtProcessMarkerLine(marker) + "\n";
  return output.size() >= line.size() && output.compare(output.size() - line.size(), line.size(), line) == 0;
}

std::string VXETProcess::StripMarkers(const std::string& raw) const {
  std::string out = raw;
  for (ULONGLONG m : m_markers) {
    const std::string line = EtProcessMarkerLine(m) + "\n";
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at)) out.erase(at, line.size());
  }
  return out;
}

void VXETProcess::CompleteIfDone() {
  if (m_bComplete || m_markers.empty()) return;
  const ULONGLONG last = m_markers.back();
  if (!EndsWithMarker(m_rawOutput, last) || !EndsWithMarker(m_rawError, last)) return;
  // The tool names files by their POSIX paths, raw or escaped for XML.
  auto mapBack = [this](const std::string& raw) {
    std::u16string text = plat::FromUtf8(StripMarkers(raw));
    for (const auto& [posix, windows] : m_paths) {
      const std::u16string from = plat::FromUtf8(posix);
      const std::u16string escaped = EtProcessXmlEscape(from);
      EtProcessReplacePath(text, escaped, EtProcessXmlEscape(windows));
      // A path that escaping leaves as it is has no whole occurrence left:
      // a replacement holds no POSIX path, nor does it end one before it.
      if (escaped != from) EtProcessReplacePath(text, from, windows);
    }
    return text;
  };
  m_strReply = mapBack(m_rawOutput);
  m_strErrorText = mapBack(m_rawError);
  m_bComplete = true;
  m_pOwner->SetReplyComplete(true);
  m_pOwner->OnReady();
}

void VXETProcess::NotifyOutput(LPCSTR lpszOutput) {
  m_nLastActivity = GetTickCount64();
  {
    VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
    m_rawOutput += lpszOutput;
    if (m_bForwardOutput) m_pOwner->OnWriteProcessStdOut(lpszOutput);
    CompleteIfDone();
  }
  m_pOwner->m_nLastActivity = GetTickCount64();
}

void VXETProcess::NotifyError(LPCSTR lpszOutput) {
  m_nLastActivity = GetTickCount64();
  VXCriticalSectionLock lock(&m_pOwner->m_csOutput);
  m_rawError += lpszOutput;
  m_pOwner->OnWriteProcessStdErr(lpszOutput);
  CompleteIfDone();
  m_pOwner->m_nLastActivity = GetTickCount64();
}
