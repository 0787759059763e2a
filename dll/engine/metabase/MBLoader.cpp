#include "engine/metabase/MBLoader.h"

#include "engine/metabase/VXMetabase.h"

CMBLoader::CMBLoader(VXMetabase* store) : VXDelegate(u"VXMetabase.Loader"), m_store(store) {}

DWORD CMBLoader::Invoke() {
  try {
    if (m_store) m_store->InnerLoad();
  } catch (...) {
  }
  return 0;
}
