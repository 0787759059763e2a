#include "engine/metabase/VXETProcess.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/VXGUID.h"
#include "engine/metabase/VXETWrapper.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"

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

std::string EtProcessMarkerLine(ULONGLONG marker) { return "{ready" + std::to_string(marker) + "}"; }

// Replaces whole occurrences of a path: the character after it ends it.
void EtProcessReplacePath(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  if (from.empty() || from == to) return;
  static constexpr std::u16string_view kEnds = u"'\"<\r\n\t,";
  size_t at = text.find(from);
  while (at != std::u16string::npos) {
    const size_t after = at + from.size();
    if (after >= text.size() || kEnds.find(text[after]) != std::u16string_view::npos) {
      text.replace(at, from.size(), to);
      at = text.find(from, at + to.size());
    } else {
      at = text.find(from, at + 1);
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
  // m_job closes last and ends a tool still alive.
}

void VXETProcess::Unregister() {
  EtProcessRegistry& r = EtProcessTools();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (m_dwRegisteredId) r.tools.erase(m_dwRegisteredId);
  m_dwRegisteredId = 0;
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
  EtProcessRegistry& r = EtProcessTools();
  std::lock_guard<std::mutex> guard(r.mutex);
  m_dwRegisteredId = ProcessId();
  r.tools[m_dwRegisteredId] = m_pOwner->m_strExecutable;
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
      EtProcessReplacePath(text, EtProcessXmlEscape(from), EtProcessXmlEscape(windows));
      EtProcessReplacePath(text, from, windows);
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
