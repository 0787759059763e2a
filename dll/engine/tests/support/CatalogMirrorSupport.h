#pragma once
// Whether the catalogue in memory equals the same database file opened
// again: the file is opened read-only on an engine of its own (so the
// opening repairs nothing in it), and every file, folder and category
// record must be there with the same stream form, the header with the
// same id counters, and the set of all files with the same ids and size. A failure names the first records that differ.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"

namespace catalogtest {

struct MirrorRecord {
  std::string text;   // what a reader can tell apart
  std::string bytes;  // the stream form
};

template <typename Record>
std::string MirrorBytes(const Record& record) {
  CRKMemFile file(false, 4096, 4096);
  file << record;
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
}

inline std::string MirrorIds(const std::vector<UINT>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out;
}

// Every record by "file 3", "folder 2", "category 4", and "header".
inline std::map<std::string, MirrorRecord> MirrorRecords(CRKCatalog& catalog) {
  std::map<std::string, MirrorRecord> records;
  std::vector<UINT> ids;
  catalog.GetFiles(ids);
  for (UINT id : ids) {
    CRKCatFile5 file;
    if (catalog.LookupFile(id, file) != 10001u) continue;
    records["file " + std::to_string(id)] = {
        Utf8(file.Properties().Name.GetString()) + " in " + std::to_string(file.Properties().FolderId),
        MirrorBytes(file)};
  }
  catalog.GetFolders(ids);
  for (UINT id : ids) {
    CRKFolder5 folder;
    if (catalog.LookupFolder(id, folder) != 10001u) continue;
    records["folder " + std::to_string(id)] = {
        Utf8(folder.URI().AsString()) + " parent " + std::to_string(folder.ParentFolder()) + " children {" +
            MirrorIds(folder.Children()) + "} files [" + MirrorIds(folder.Files()) + "]",
        MirrorBytes(folder)};
  }
  CBitVector groups;
  catalog.GetGroups(groups);
  groups.Convert(ids);
  for (UINT id : ids) {
    CRKGroup5 group;
    if (catalog.LookupGroup(id, group) != 10001u) continue;
    std::vector<UINT> files;
    group.Files().Convert(files);
    records["category " + std::to_string(id)] = {Utf8(group.Name().GetString()) + " files [" + MirrorIds(files) +
                                                     "] formula of " + std::to_string(group.StackExpr().size()),
                                                 MirrorBytes(group)};
  }
  // The set of all files, with the size it is stored in: the same ids as the
  // records, and the size that the file opened again gives.
  CBitVector all;
  catalog.GetFiles(all);
  std::vector<UINT> members;
  all.Convert(members);
  catalog.GetFiles(ids);
  const std::string allText = MirrorIds(members) + (members == ids ? "" : " (the records: " + MirrorIds(ids) + ")") +
                              " in " + std::to_string(all.Size());
  records["all files"] = {allText, allText};
  const CRKCatalog::SHeader header = catalog.HeaderForTesting();
  const std::string counters = std::to_string(+header.LastFolder) + "/" + std::to_string(+header.LastFile) + "/" +
                               std::to_string(+header.LastGroup);
  records["header"] = {counters, counters};
  return records;
}

// Without counters, the header's id counters are left out: memory keeps
// them past ids that a rolled-back transaction handed out.
inline ::testing::AssertionResult CatalogMatchesReopened(CRKCatalog& live, const std::u16string& path,
                                                         bool counters = true) {
  std::map<std::string, MirrorRecord> inMemory = MirrorRecords(live);
  CRKEngine5 engine;
  if (engine.DB().Open(path.c_str(), kCatalogTestSync, true, true, true, 10) != 0)
    return ::testing::AssertionFailure() << "the file does not open again";
  try {
    engine.Catalog().Open();
  } catch (const CRKException& e) {
    return ::testing::AssertionFailure() << "the catalogue does not open again: " << e.GetCode();
  }
  std::map<std::string, MirrorRecord> reopened = MirrorRecords(engine.Catalog());
  if (!counters) {
    inMemory.erase("header");
    reopened.erase("header");
  }
  std::ostringstream differences;
  int count = 0;
  auto note = [&](const std::string& key, const char* memory, const char* file) {
    if (++count <= 8) differences << "\n  " << key << ": in memory " << memory << ", in the file " << file;
  };
  for (const auto& [key, record] : inMemory) {
    auto found = reopened.find(key);
    if (found == reopened.end())
      note(key, record.text.c_str(), "none");
    else if (found->second.bytes != record.bytes)
      note(key, record.text.c_str(),
           found->second.text == record.text ? "(other fields differ)" : found->second.text.c_str());
  }
  for (const auto& [key, record] : reopened)
    if (!inMemory.count(key)) note(key, "none", record.text.c_str());
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " records differ:" << differences.str();
}

}  // namespace catalogtest
