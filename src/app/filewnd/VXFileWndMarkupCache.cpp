// VXFileWndMarkupCache: parsed caption markup by text (see VXFileWndMarkupCache.h).
#include "src/app/filewnd/VXFileWndMarkupCache.h"

#include <algorithm>

#include "gdi/XTPMarkup.h"

// Finds a text through an index into a list ordered by use, moves a hit to the front, and on a
// miss evicts the last entry before parsing the new one.
VXFileWndMarkupCache::VXFileWndMarkupCache(size_t capacity) : m_nCapacity(std::max<size_t>(capacity, 1)) {}

VXFileWndMarkupCache::~VXFileWndMarkupCache() { Clear(); }

CXTPMarkupUIElement* VXFileWndMarkupCache::Find(CXTPMarkupContext* context, const CString& text) {
  const std::u16string_view key(text.GetString(), static_cast<size_t>(text.GetLength()));
  if (const auto found = m_index.find(key); found != m_index.end()) {
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->element;
  }
  if (m_entries.size() >= m_nCapacity) {
    SEntry& oldest = m_entries.back();
    // Before pop_back: the key views the text inside the node that goes.
    m_index.erase(oldest.text);
    XTPMarkupReleaseElement(oldest.element);
    m_entries.pop_back();
  }
  ++m_nParsed;
  m_entries.push_front({std::u16string(key), XTPMarkupParseText(context, text.GetString())});
  // The key must view the stored copy; the caller's text may be gone by the next Find.
  m_index.emplace(m_entries.front().text, m_entries.begin());
  return m_entries.front().element;
}

void VXFileWndMarkupCache::Clear() {
  m_index.clear();
  for (SEntry& entry : m_entries) XTPMarkupReleaseElement(entry.element);
  m_entries.clear();
}
