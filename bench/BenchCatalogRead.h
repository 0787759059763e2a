#pragma once
// What the catalogue benchmarks measure beside their subject: the process's
// resident bytes, and the anchor read of a catalogue's record rows with plain
// SQLite calls (each blob copied out, nothing decoded).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sq/BareSqliteAnchor.h"

namespace benchcatalog {

inline size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The rows of the file, folder and category tables of the file at that
// POSIX path (with timeline, the timeline's rows too: what an Open of a file
// that holds its timeline reads); -1 when a table cannot be opened.
inline int64_t BareReadRecords(const std::string& posixPath, bool timeline = false) {
  int64_t seen = 0;
  std::vector<const char*> tables = {"b4trkc3", "b4trkc2", "b4trkc4"};
  if (timeline) tables.push_back("timeline");
  for (const char* table : tables) {
    plat::sq::BareBlobTable bare;
    if (!bare.Open(posixPath, table, false)) return -1;
    uint32_t oid = 0;
    std::vector<unsigned char> bytes;
    for (bool first = true; bare.Iterate(first, oid, bytes); first = false) ++seen;
  }
  return seen;
}

}  // namespace benchcatalog
