// One thread edits a live thesaurus while another looks keywords up through
// the path maps that every edit clears: each look-up finds what it asks for,
// and the last edit is what the database holds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/metabase/ThesaurusEditTestSupport.h"
#include "win32/AfxMt.h"

namespace {

using namespace thesaurustest;

// Two stress tests pit a main thread that changes a thesaurus against a second thread that reads
// it. The first makes many small edits, the second assigns whole thesauri over a live one. In
// both, the reader holds CSKeywords for as long as it uses what it found, while the main thread
// takes no lock itself. The reader only counts failures in atomics, which are judged after the
// join.
constexpr const char16_t* kThreadsVKW = Thesaurus::VIRTUAL_KEYWORDS;

class ThesaurusEditThreads : public LiveThesaurus {};

TEST_F(ThesaurusEditThreads, LookupsRunWhileAnotherThreadEdits) {
  T().AddEntry(Entry(kThreadsVKW, u"Keywords",
                     {Elem(u"A", u"Animals", {Elem(u"B", u"Birds", {}, 0, {VXLangString(u"en", u"Fowl")})}),
                      Elem(u"S", u"Sports")}));
  constexpr int kEdits = 60;
  std::atomic<bool> done{false};
  std::atomic<int> lookups{0};
  std::atomic<int> misses{0};
  std::thread reader([&] {
    while (!done.load()) {
      // None of these lies under Sports, the branch being edited, so no edit can excuse a miss.
      // The second needs both the synonym and a match that ignores case.
      for (const char16_t* keyword : {u"Animals|Birds", u"animals|fowl", u"Animals"}) {
        // Held to the end of the loop body, because element points into the thesaurus and its
        // Names are read after the look-up returns.
        CSingleLock lock(&T().CSKeywords(), TRUE);
        SElement* element = nullptr;
        bool synonym = false;
        if (!T().LookupKeyword(CString(keyword), element, synonym, false, true, nullptr, u"|", true, true, true) ||
            element->Names.empty())
          ++misses;
        ++lookups;
      }
    }
  });
  for (int i = 0; i < kEdits; ++i) {
    const CString level(plat::FromUtf8("Game" + std::to_string(i)).c_str());
    std::vector<CString> created;
    // Two levels are new each round, so created holds GameN first and Rules second.
    ASSERT_EQ(T().AddElemFromPath(CString(kThreadsVKW), u"Sports|" + level + u"|Rules", u"|", nullptr, 0, &created),
              Thesaurus::Ok);
    ASSERT_EQ(created.size(), 2u);
    ASSERT_EQ(T().AddSynonym(created[0], VXLangString(u"en", u"Match"), 0), Thesaurus::Ok);
    ASSERT_EQ(T().RenameElem(created[1], VXLangString(u"en", u"Laws"), 0), Thesaurus::Ok);
    // Odd rounds take the whole GameN branch away again.
    if (i % 2) ASSERT_TRUE(T().DeleteElem(created[0], 0));
  }
  done.store(true);
  reader.join();
  // Without this the zero misses below would also hold for a reader that never ran.
  EXPECT_GT(lookups.load(), 0);
  EXPECT_EQ(misses.load(), 0);
  SElement* sports = nullptr;
  ASSERT_TRUE(T().GetElem(CString(u"S"), sports));
  // Game0, Game2 and so on to Game58 remain: 60 / 2 = 30.
  EXPECT_EQ(sports->Elements.size(), static_cast<size_t>(kEdits / 2));
  EXPECT_TRUE(StoredMatchesMemory());
}

}  // namespace

// A thesaurus replaced whole (as the thesaurus manager's commit replaces the
// engine's) while another thread lists every path under the keyword lock:
// the lister always finds one of the two thesauri complete.
TEST(ThesaurusReplaceThreads, AListerUnderTheKeywordLockNeverSeesAReplacementHalfDone) {
  constexpr int kElements = 200;
  const auto make = [&](int generation) {
    VXThesaurus thesaurus;
    VXThesaurus::STEntry entry;
    entry.ID = kThreadsVKW;
    for (int k = 0; k < kElements; ++k) {
      VXThesaurus::SElement element;
      // Ids differ between generations but the names don't, so any complete thesaurus lists the
      // same 200 paths.
      element.ID = element.Key = CString(plat::FromUtf8("E" + std::to_string(generation) + "_" + std::to_string(k)).c_str());
      element.Names.emplace_back(u"en", CString(plat::FromUtf8("Name " + std::to_string(k)).c_str()), u"");
      entry.Elements.push_back(element);
    }
    EXPECT_EQ(thesaurus.AddEntry(entry), VXThesaurus::Ok);
    return thesaurus;
  };
  VXThesaurus live = make(0);
  const VXThesaurus first = make(1), second = make(2);
  std::atomic<bool> done{false};
  std::atomic<int> lists{0}, torn{0};
  std::thread lister([&] {
    while (!done.load()) {
      CSingleLock lock(&live.CSKeywords(), TRUE);
      VXThesaurus::STEntry* entry = nullptr;
      VXThesaurus::CPathMap paths;
      if (live.GetEntry(CString(kThreadsVKW), entry))
        live.ListElemPaths(CString(), entry->Elements, u"en", u"|", true, true, true, true, paths);
      size_t named = 0;
      for (const auto& [path, item] : paths) named += item.Element && !item.Element->Names.empty();
      // A missing entry counts as torn too, since paths then stays empty and 0 is not 200.
      if (paths.size() != kElements || named != paths.size()) ++torn;
      ++lists;
    }
  });
  // Goes on past 100 replacements until ten lists are done, so a slow-starting lister still
  // overlaps with the writing.
  for (int i = 0; i < 100 || lists.load() < 10; ++i) live = i % 2 ? first : second;
  done.store(true);
  lister.join();
  EXPECT_GE(lists.load(), 10);
  EXPECT_EQ(torn.load(), 0);
}
