// Keyword look-ups from several threads at once, one of them asking with
// other parameters all the time so that the path maps are rebuilt under the
// others: every answer equals the one a single thread gets.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

using namespace thesaurustest;

// One set of look-up arguments, which Answer hands to both LookupKeyword overloads. The overload
// that fills a list takes no withoutGroups, so that field affects only the first part of an
// answer.
struct SLookupParams {
  const char16_t* separator;
  bool caseSensitive, withSynonyms, groups, excluded, withoutGroups;
};

// The two sets differ in all six fields. An answer taken from maps built for the other set would
// split paths at the wrong separator or treat case, synonyms, groups and excluded levels
// differently.
constexpr SLookupParams kCommon = {u"|", false, true, false, true, true};
constexpr SLookupParams kOther = {u"/", true, false, true, false, false};

// Ten top levels of five children with two grandchildren each; every
// second child is a group, every third grandchild excluded, every child
// has a synonym.
Thesaurus MakeThreadsThesaurus() {
  std::vector<SElement> top;
  for (int a = 0; a < 10; ++a) {
    std::vector<SElement> children;
    for (int b = 0; b < 5; ++b) {
      std::vector<SElement> grandchildren;
      for (int c = 0; c < 2; ++c) {
        // Ids are unique while names repeat: a = 3, b = 4, c = 1 gives G341, but Leaf1 is both the
        // second grandchild of Child0 and the first of Child1. The id in an answer tells which of
        // the equal names was found.
        const std::u16string id = u"G" + plat::FromUtf8(std::to_string(a * 100 + b * 10 + c));
        const std::u16string name = u"Leaf" + plat::FromUtf8(std::to_string(c + b));
        grandchildren.push_back(Elem(id.c_str(), name.c_str(), {}, (a + b + c) % 3 == 0 ? SElement::eFlagExcluded : 0));
      }
      const std::u16string id = u"C" + plat::FromUtf8(std::to_string(a * 10 + b));
      const std::u16string name = u"Child" + plat::FromUtf8(std::to_string(b));
      const std::u16string synonym = u"Kid" + plat::FromUtf8(std::to_string(b));
      children.push_back(Elem(id.c_str(), name.c_str(), std::move(grandchildren), b % 2 ? SElement::eFlagGroup : 0,
                              {VXLangString(u"en", synonym.c_str())}));
    }
    const std::u16string id = u"T" + plat::FromUtf8(std::to_string(a));
    const std::u16string name = u"Top" + plat::FromUtf8(std::to_string(a));
    top.push_back(Elem(id.c_str(), name.c_str(), std::move(children)));
  }
  Thesaurus t;
  t.SetLangID(u"en");
  t.Entries() = {Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", std::move(top))};
  return t;
}

// The paths under the first two top levels, with and without their group
// levels, in both separators and cases.
std::vector<CString> ThreadsKeywords() {
  std::vector<CString> keywords;
  // The loops give 2 * 5 * 2 * 2 * 5 = 200 keywords, some of them equal, since the path ending in
  // Kid does not depend on c. That does no harm, as answers are compared by position.
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 2; ++c)
        for (const char* sep : {"|", "/"}) {
          const std::string top = "Top" + std::to_string(a), child = "Child" + std::to_string(b),
                            leaf = "Leaf" + std::to_string(c + b), kid = "Kid" + std::to_string(b);
          for (const std::string& path : {top + sep + child + sep + leaf, top + sep + leaf, top + sep + kid,
                                          "top" + std::to_string(a) + sep + "child" + std::to_string(b), leaf})
            keywords.push_back(CString(plat::FromUtf8(path).c_str()));
        }
  return keywords;
}

// Turns both look-ups into one comparable string: the found id, with "~" after it if a synonym
// matched, or "-" if nothing was found, then each listed result after a ";". The order of the
// results counts too. The element is read only after a look-up that returned true, since it starts
// as null.
std::string Answer(Thesaurus& t, const CString& keyword, const SLookupParams& p) {
  SElement* element = nullptr;
  bool synonym = false;
  std::string out = t.LookupKeyword(keyword, element, synonym, p.caseSensitive, p.withSynonyms, u"en", p.separator,
                                    p.groups, p.excluded, p.withoutGroups)
                        ? U8(element->ID) + (synonym ? "~" : "")
                        : "-";
  std::vector<CString> results;
  t.LookupKeyword(keyword, results, p.withSynonyms, !p.caseSensitive, p.withSynonyms, p.caseSensitive, u"en",
                  p.separator, p.groups, p.excluded);
  for (const CString& r : results) out += ";" + U8(r);
  return out;
}

TEST(ThesaurusLookupThreads, ConcurrentLookUpsWithChangingParametersGiveTheSingleThreadedAnswers) {
  Thesaurus t = MakeThreadsThesaurus();
  const std::vector<CString> keywords = ThreadsKeywords();
  std::vector<std::string> common, other;
  for (const CString& k : keywords) {
    common.push_back(Answer(t, k, kCommon));
    other.push_back(Answer(t, k, kOther));
  }
  // If both sets gave the same answers, a mix-up between their maps would go unnoticed.
  ASSERT_NE(common, other);

  constexpr int kRounds = 1;
  // The five inner vectors exist before a thread starts, and each thread appends only to its own,
  // so they need no lock.
  std::vector<std::vector<std::string>> seen(5);
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    // The index is captured by value because the loop goes on changing it. What is captured by
    // reference outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      const SLookupParams& p = i == 4 ? kOther : kCommon;
      for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < keywords.size(); ++k) {
          // Each thread starts at its own place in the list.
          const size_t at = (k + static_cast<size_t>(i) * 37) % keywords.size();
          seen[i].push_back(Answer(t, keywords[at], p));
        }
    });
  }
  // Joining comes before the assertions: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 5; ++i) {
    const std::vector<std::string>& expected = i == 4 ? other : common;
    ASSERT_EQ(seen[i].size(), kRounds * keywords.size());
    for (size_t n = 0; n < seen[i].size(); ++n) {
      // Undoes the shifted start: with 200 keywords, answer 60 of thread 4 belongs to keyword (60
      // + 4 * 37) % 200 = 8.
      const size_t at = (n % keywords.size() + static_cast<size_t>(i) * 37) % keywords.size();
      ASSERT_EQ(seen[i][n], expected[at]) << "thread " << i << " keyword " << U8(keywords[at]);
    }
  }
}

}  // namespace
