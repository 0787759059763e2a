// What a scan could not catalogue (see RKEngineScanUncatalogued.h).
#include "engine/scan/RKEngineScanUncatalogued.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// The scans running in the process, for the reports of the platform's
// listings, which say a path and nothing of the scan that asked.
std::mutex g_scanUncataloguedLock;
std::vector<CScanUncatalogued*> g_scanUncataloguedScans;
std::once_flag g_scanUncataloguedReporter;
thread_local CScanUncatalogued* t_scanUncatalogued = nullptr;

std::string ScanUncataloguedRoot(const CString& folder) {
  std::string posix = plat::ToPosixPath(folder.view()).value_or(std::string());
  while (!posix.empty() && posix.back() == '/') posix.pop_back();
  return posix;
}

bool ScanUncataloguedBelow(const std::string& path, const std::string& root) {
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The form a person sees of a POSIX path whose last name has no Windows path
// of its own: the folder's path and the name's form, shown as one.
std::u16string ScanUncataloguedShown(const std::string& posixPath) {
  const size_t slash = posixPath.rfind('/');
  const std::string folder = slash == 0 ? "/" : posixPath.substr(0, slash);
  std::optional<std::u16string> windows = plat::ToWindowsPath(folder);
  if (!windows) return plat::FromUtf8(posixPath);  // no drive covers it: the bytes are all there is
  if (windows->empty() || windows->back() != u'\\') *windows += u'\\';
  return plat::DisplayPath(*windows + plat::WindowsNameOf(posixPath.substr(slash + 1)));
}

// A line for a terminal: a control character in a name must not steer it.
std::string ScanUncataloguedPrintable(const std::u16string& text) {
  std::string out;
  for (const unsigned char c : plat::ToUtf8(text)) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

CScanUncatalogued::CScanUncatalogued(CTZLLogfile& log, const std::vector<CString>& folders)
    : m_log(log), m_outer(t_scanUncatalogued) {
  for (const CString& folder : folders) m_roots.push_back(ScanUncataloguedRoot(folder));
  std::call_once(g_scanUncataloguedReporter, [] { plat::SetSkippedNameReporter(&CScanUncatalogued::SkippedName); });
  {
    std::lock_guard<std::mutex> lock(g_scanUncataloguedLock);
    g_scanUncataloguedScans.push_back(this);
  }
  t_scanUncatalogued = this;
}

CScanUncatalogued::~CScanUncatalogued() {
  t_scanUncatalogued = m_outer;
  std::lock_guard<std::mutex> lock(g_scanUncataloguedLock);
  auto& scans = g_scanUncataloguedScans;
  scans.erase(std::remove(scans.begin(), scans.end(), this), scans.end());
}

CScanUncatalogued* CScanUncatalogued::Current() { return t_scanUncatalogued; }

void CScanUncatalogued::Note(CTZLLogfile& log, const CString& windowsPath, const char16_t* why) {
  const std::u16string shown = plat::DisplayPath(windowsPath.view());
  if (CScanUncatalogued* scan = Current(); scan && &scan->m_log == &log) {
    scan->Add(shown, why);
    return;
  }
  const std::u16string text = u"Not catalogued: " + shown + u" (" + why + u")";
  log.AddWarning(text.c_str(), 1, __LINE__, RK_SOURCE_FILE);
}

void CScanUncatalogued::Add(const std::u16string& shown, const char16_t* why) {
  ++m_count;
  const std::u16string text = u"Not catalogued: " + shown + u" (" + why + u")";
  m_log.AddWarning(text.c_str(), 1, __LINE__, RK_SOURCE_FILE);
}

void CScanUncatalogued::SkippedName(const std::string& posixPath, const char* why) {
  const std::u16string shown = ScanUncataloguedShown(posixPath);
  const std::u16string reason = plat::FromUtf8(why ? why : "left out of the listing");
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(g_scanUncataloguedLock);
    for (CScanUncatalogued* scan : g_scanUncataloguedScans)
      if (std::any_of(scan->m_roots.begin(), scan->m_roots.end(),
                      [&](const std::string& root) { return ScanUncataloguedBelow(posixPath, root); })) {
        scan->Add(shown, reason.c_str());
        taken = true;
      }
  }
  // A listing outside every scan has no log to go to: the program's error output takes it.
  if (!taken) std::cerr << "Not catalogued: " << ScanUncataloguedPrintable(shown) << " (" << plat::ToUtf8(reason) << ")\n";
}
