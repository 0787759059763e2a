#include "engine/metabase/MBLoader.h"

#include "engine/metabase/VXMetabase.h"

CMBLoader::CMBLoader(VXMetabase* store) : VXDelegate(u"VXMetabase.Loader"), m_store(store) {}

DWORD CMBLoader::Invoke() {
  if (!m_store) return 0;
  m_store->m_loaderThread = GetCurrentThreadId();
  try {
    m_store->InnerLoad();
  } catch (...) {
  }
  // What waits for the loaded store runs before the load counts as complete.
  m_store->RunLateWork();
  m_store->m_loaderThread = 0;
  return 0;
}
