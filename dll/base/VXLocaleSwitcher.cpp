#include "base/VXLocaleSwitcher.h"

#include <mutex>

#include "win32/Crt.h"
#include "win32/CrtThreadLocale.h"

namespace {
// Serialises every switch and restore, so that two of them never interleave
// inside the run time's locale calls. std::mutex is constant-initialised, so
// it exists before any switcher can run, whatever the load order.
std::mutex g_switchLock;
}  // namespace

VXLocaleSwitcher::VXLocaleSwitcher() : VXLocaleSwitcher(LC_ALL, u"enu") {}

VXLocaleSwitcher::VXLocaleSwitcher(int category, LPCTSTR locale) : m_category(category) { Switch(locale); }

VXLocaleSwitcher::VXLocaleSwitcher(const VXLocaleSwitcher& other) = default;
VXLocaleSwitcher& VXLocaleSwitcher::operator=(const VXLocaleSwitcher& other) = default;

void VXLocaleSwitcher::Switch(LPCTSTR locale) {
  std::lock_guard<std::mutex> lock(g_switchLock);
  // Only this thread's locale changes: the process locale that other threads
  // use stays as it is.
  m_savedThreadMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  if (const char16_t* current = _wsetlocale(m_category, nullptr)) m_savedLocale = current;
  if (locale) _wsetlocale(m_category, locale);  // an unknown name changes nothing
}

VXLocaleSwitcher::~VXLocaleSwitcher() {
  std::lock_guard<std::mutex> lock(g_switchLock);
  // Restore in per-thread mode too (a copy restored before may have ended
  // it), so that the restore never sets the process locale.
  _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  if (!m_savedLocale.IsEmpty()) _wsetlocale(m_category, m_savedLocale);
  // Back to the mode the thread had; a thread that followed the process
  // locale follows it again.
  if (m_savedThreadMode == _DISABLE_PER_THREAD_LOCALE) _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
}
