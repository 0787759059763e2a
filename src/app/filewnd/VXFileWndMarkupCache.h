#pragma once
// VXFileWndMarkupCache: the parsed trees of the caption and column markup
// texts a file window draws, by their exact text, so that a text is parsed
// once however often it is drawn (every paint, and again after each load,
// draws the same captions). A tree keeps no state from one drawing that
// changes the next: drawing measures and arranges it into its rectangle
// anew. The least recently used tree goes once the cache holds its
// capacity.
//
// A tree depends on its text and on the context that parsed it; the owner
// clears the cache whenever that context's settings or the pictures its
// texts may name change, and before it releases the context (which must
// outlive its trees).
//
// User-interface thread only (the trees are drawn there). Error rule: a
// text that does not parse is remembered as a null tree and draws nothing;
// nothing here throws.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "win32/WinString.h"

class CXTPMarkupContext;
class CXTPMarkupUIElement;

class VXFileWndMarkupCache {
 public:
  // A page of a detail layout's column texts and a few pages more.
  static constexpr size_t kDefaultCapacity = 1024;

  explicit VXFileWndMarkupCache(size_t capacity = kDefaultCapacity);
  ~VXFileWndMarkupCache();
  VXFileWndMarkupCache(const VXFileWndMarkupCache&) = delete;
  VXFileWndMarkupCache& operator=(const VXFileWndMarkupCache&) = delete;

  // The tree of the text, parsed by the context on first use; null for a
  // text that does not parse. Valid until the next Find or Clear.
  CXTPMarkupUIElement* Find(CXTPMarkupContext* context, const CString& text);
  // Every tree released.
  void Clear();
  size_t Size() const { return m_entries.size(); }
  // How many texts were parsed so far (cache misses).
  size_t ParsedForTesting() const { return m_nParsed; }

 private:
  struct SEntry {
    std::u16string text;
    CXTPMarkupUIElement* element;
  };
  size_t m_nCapacity;
  size_t m_nParsed = 0;
  std::list<SEntry> m_entries;  // the most recently used first
  // Keys view the entries' own texts: list nodes never move.
  std::unordered_map<std::u16string_view, std::list<SEntry>::iterator> m_index;
};
