// The page values kept: what GetPageValues read of each file (its position,
// rating and label, or that it has none of them), so a page served again
// reads no statement. They live under the value cache's lock and go with
// its entries: every ValueCacheRemove forgets the same files, and a read
// keeps a file only where the value cache could be filled from it.
//
// Memory: a file costs about 72 bytes (a hash node of four numbers and its
// bits, and its bucket), a label about as much again; past
// kPageValuesMostFiles files the whole store is emptied and fills again, so
// it stays within about 25 MB however many files the catalogue holds.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabasePageValues.h"
#include "win32/Sync.h"

namespace {

constexpr size_t kPageValuesMostFiles = size_t{1} << 18;

enum : unsigned char { kPageValuesCoords = 1, kPageValuesRating = 2, kPageValuesLabel = 4 };

// A file's values without its label, which only some files have.
struct PageValuesEntry {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
  double rating = 0.0;
  UINT coordsFlags = 0;
  unsigned char has = 0;
};

}  // namespace

struct VXMetabase::SPageValueStore {
  // The tags the values were read for: a store that names other tags is emptied.
  PageValueTags tags{};
  std::unordered_map<UINT, PageValuesEntry> files;
  std::unordered_map<UINT, CString> labels;

  void Clear() {
    files.clear();
    labels.clear();
  }
  bool Answer(UINT fileId, SPageValueRead& read) const {
    const auto found = files.find(fileId);
    if (found == files.end()) return false;
    const PageValuesEntry& entry = found->second;
    read.hasCoords = (entry.has & kPageValuesCoords) != 0;
    read.coords.latitude = entry.latitude;
    read.coords.longitude = entry.longitude;
    read.coords.altitude = entry.altitude;
    read.coords.flags = entry.coordsFlags;
    read.hasRating = (entry.has & kPageValuesRating) != 0;
    read.rating = entry.rating;
    read.hasLabel = (entry.has & kPageValuesLabel) != 0;
    if (read.hasLabel) {
      const auto label = labels.find(fileId);
      read.label = label == labels.end() ? CString() : label->second;
    }
    return true;
  }
  void Keep(UINT fileId, const SPageValueRead& read) {
    if (files.size() >= kPageValuesMostFiles && files.count(fileId) == 0) Clear();
    PageValuesEntry& entry = files[fileId];
    entry.has = static_cast<unsigned char>((read.hasCoords ? kPageValuesCoords : 0) |
                                           (read.hasRating ? kPageValuesRating : 0) |
                                           (read.hasLabel ? kPageValuesLabel : 0));
    entry.latitude = read.coords.latitude;
    entry.longitude = read.coords.longitude;
    entry.altitude = read.coords.altitude;
    entry.coordsFlags = read.coords.flags;
    entry.rating = read.rating;
    if (read.hasLabel && !read.label.IsEmpty())
      labels.insert_or_assign(fileId, read.label);
    else
      labels.erase(fileId);
  }
};

void VXMetabase::SPageValueStoreFree::operator()(SPageValueStore* store) const { delete store; }

std::vector<UINT> VXMetabase::PageValuesTake(const std::vector<UINT>& fileIds, const PageValueTags& tags,
                                             const SPageValueMaps& maps) {
  std::vector<UINT> misses;
  CSingleLock lock(&m_valueCacheLock, TRUE);
  if (!m_pageValues || m_pageValues->tags != tags) return fileIds;
  SPageValueRead read;
  for (UINT fileId : fileIds) {
    if (m_pageValues->Answer(fileId, read))
      maps.Give(fileId, read);
    else
      misses.push_back(fileId);
  }
  return misses;
}

void VXMetabase::PageValuesKeep(const std::map<UINT, SPageValueRead>& read, const PageValueTags& tags,
                                ULONGLONG noted) {
  for (const auto& [fileId, values] : read) ValueCacheRunFillHook(fileId);
  CSingleLock lock(&m_valueCacheLock, TRUE);
  if (!m_pageValues) m_pageValues.reset(new SPageValueStore);
  if (m_pageValues->tags != tags) {
    m_pageValues->Clear();
    m_pageValues->tags = tags;
  }
  // Id 0 is no file (a worker reads it to prepare its statements): it is
  // never kept, so the store holds only files a page can show.
  for (const auto& [fileId, values] : read)
    if (fileId != 0 && ValueCacheMayFill(fileId, noted)) m_pageValues->Keep(fileId, values);
}

void VXMetabase::PageValuesForget(UINT fileId) {
  if (!m_pageValues) return;
  if (fileId == 0) {
    m_pageValues->Clear();
    return;
  }
  m_pageValues->files.erase(fileId);
  m_pageValues->labels.erase(fileId);
}

size_t VXMetabase::PageValuesKeptForTesting() const {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  return m_pageValues ? m_pageValues->files.size() : 0;
}
