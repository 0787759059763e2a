// Folders and files found by regular expression on the catalogue of the
// change tests: letter case ignored, folders matched by their Windows path
// without trailing backslash or by their POSIX path, a pattern that does not compile refused with
// an empty output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogChangesSupport.h"

namespace catalogtest {
namespace {

using SearchesIds = std::vector<UINT>;

}  // namespace

TEST_F(CatalogChanges, FindFoldersRegExListsMatchingCandidatesInOrder) {
  struct Case {
    const char16_t* pattern;
    bool recursive;
    UINT start;
    DWORD result;
    SearchesIds folders;
  };
  const Case cases[] = {
      {uR"(2019)", false, 0, 10001u, {2, 3, 6, 7, 8}},
      {uR"(summer$)", false, 0, 10001u, {3, 7}},
      // The whole path without its trailing backslash.
      {uR"(^d:\\photos$)", false, 0, 10001u, {5}},
      {uR"(\\$)", false, 0, 10001u, {}},
      {uR"(2019)", false, 6, 10001u, {7, 8}},
      {uR"(beach)", true, 5, 10001u, {8}},
      {uR"(beach)", false, 5, 10001u, {}},
      {uR"(beach)", false, 77, 10020u, {}},
      {uR"(()", false, 0, 10125u, {}},
      {u"", false, 0, 10125u, {}},
  };
  for (const Case& c : cases) {
    SearchesIds found{99};
    EXPECT_EQ(Catalog().FindFoldersRegEx(c.pattern, found, c.recursive, c.start), c.result) << Utf8(c.pattern);
    EXPECT_EQ(found, c.folders) << Utf8(c.pattern) << " from " << c.start;
  }
}

TEST_F(CatalogChanges, RegExFolderAndRegExFileGatherTheFilesOfWhatMatches) {
  struct Case {
    bool byFolder;
    const char16_t* pattern;
    bool recursive;
    DWORD result;
    SearchesIds files;
  };
  const Case cases[] = {
      {true, uR"(\\2019$)", false, 10001u, {3, 4, 7}},
      {true, uR"(\\2019$)", true, 10001u, {3, 4, 5, 7, 8}},
      {true, uR"(^C:\\PHOTOS$)", false, 10001u, {1, 2}},
      // The same folder by the POSIX path a person sees of it.
      {true, uR"(^/photos$)", false, 10001u, {1, 2}},
      {true, uR"([)", false, 10125u, {}},
      {false, uR"(^a\.jpg$)", false, 10001u, {1, 3}},
      // Names only: no file's name holds its folder.
      {false, uR"(photos)", false, 10001u, {}},
      {false, uR"([)", false, 10125u, {}},
  };
  for (const Case& c : cases) {
    CBitVector found;
    found.Set(99);
    const DWORD result =
        c.byFolder ? Catalog().RegExFolder(c.pattern, found, c.recursive) : Catalog().RegExFile(c.pattern, found);
    EXPECT_EQ(result, c.result) << Utf8(c.pattern);
    SearchesIds ids;
    found.Convert(ids);
    EXPECT_EQ(ids, c.files) << Utf8(c.pattern) << (c.recursive ? " recursive" : "");
  }
}

}  // namespace catalogtest
