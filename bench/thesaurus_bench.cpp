// Resolving 100,000 keyword paths through the thesaurus's path maps over a
// tree of 50,040 elements (40 top levels of 25 children with 49 leaves
// each): cold (the maps rebuilt by the first look-up) and warm, beside a
// plain walk down the tree for each keyword (the *Plain anchor).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "win32/TextConv.h"

namespace {

constexpr int kThesaurusBenchTop = 40;
constexpr int kThesaurusBenchChildren = 25;
constexpr int kThesaurusBenchLeaves = 49;
constexpr size_t kThesaurusBenchKeywords = 100000;

CString ThesaurusBenchName(const char* prefix, int n) {
  // Appended: a literal joined to a temporary string draws GCC 12's false -Wrestrict alarm at -O3.
  std::string text = prefix;
  text += std::to_string(n);
  return CString(plat::FromUtf8(text).c_str());
}

VXThesaurus::SElement ThesaurusBenchElem(const CString& id, const CString& name) {
  VXThesaurus::SElement e;
  e.ID = id;
  e.EntryID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SValue value;
  value.LangID() = u"en";
  value.Value() = name;
  e.Names.push_back(value);
  return e;
}

struct ThesaurusBenchData {
  VXThesaurus thesaurus;
  std::vector<CString> keywords;

  ThesaurusBenchData() {
    thesaurus.SetLangID(u"en");
    VXThesaurus::STEntry entry;
    entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
    entry.Names.push_back(VXLangString(u"en", u"Keywords"));
    int serial = 0;
    for (int a = 0; a < kThesaurusBenchTop; ++a) {
      VXThesaurus::SElement top = ThesaurusBenchElem(ThesaurusBenchName("E", serial++), ThesaurusBenchName("Top", a));
      for (int b = 0; b < kThesaurusBenchChildren; ++b) {
        VXThesaurus::SElement child =
            ThesaurusBenchElem(ThesaurusBenchName("E", serial++), ThesaurusBenchName("Child", b));
        child.ParentID = top.ID;
        for (int c = 0; c < kThesaurusBenchLeaves; ++c) {
          VXThesaurus::SElement leaf =
              ThesaurusBenchElem(ThesaurusBenchName("E", serial++), ThesaurusBenchName("Leaf", c));
          leaf.ParentID = child.ID;
          child.Elements.push_back(std::move(leaf));
        }
        top.Elements.push_back(std::move(child));
      }
      entry.Elements.push_back(std::move(top));
    }
    thesaurus.Entries().push_back(std::move(entry));
    // Every leaf path once as written and once in upper case, then paths the tree lacks.
    for (int pass = 0; pass < 2 && keywords.size() < kThesaurusBenchKeywords; ++pass)
      for (int a = 0; a < kThesaurusBenchTop; ++a)
        for (int b = 0; b < kThesaurusBenchChildren; ++b)
          for (int c = 0; c < kThesaurusBenchLeaves; ++c) {
            CString path = ThesaurusBenchName("Top", a) + u"|" + ThesaurusBenchName("Child", b) + u"|" +
                           ThesaurusBenchName("Leaf", c);
            if (pass == 1) path.MakeUpper();
            keywords.push_back(path);
          }
    for (int n = 0; keywords.size() < kThesaurusBenchKeywords; ++n)
      keywords.push_back(ThesaurusBenchName("Top", n % kThesaurusBenchTop) + u"|Missing|" + ThesaurusBenchName("x", n));
  }
};

ThesaurusBenchData& ThesaurusBenchShared() {
  static ThesaurusBenchData data;
  return data;
}

size_t ThesaurusBenchLookAll(ThesaurusBenchData& data) {
  size_t found = 0;
  for (const CString& keyword : data.keywords) {
    VXThesaurus::SElement* element = nullptr;
    bool synonym = false;
    if (data.thesaurus.LookupKeyword(keyword, element, synonym, false, false, u"en", u"|", false, true, false)) ++found;
  }
  return found;
}

void BM_LookupKeywordCold(benchmark::State& state) {
  ThesaurusBenchData& data = ThesaurusBenchShared();
  std::vector<VXThesaurus::SElement> none;
  for (auto _ : state) {
    // Sorting clears the path maps, as every change of the model does.
    data.thesaurus.SortElems(none, VXThesaurus::eSortAlphabetical, nullptr);
    benchmark::DoNotOptimize(ThesaurusBenchLookAll(data));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.keywords.size()));
}

void BM_LookupKeywordWarm(benchmark::State& state) {
  ThesaurusBenchData& data = ThesaurusBenchShared();
  ThesaurusBenchLookAll(data);
  for (auto _ : state) benchmark::DoNotOptimize(ThesaurusBenchLookAll(data));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.keywords.size()));
}

// The anchor: each keyword split into its levels and looked for level by
// level down the tree, names compared ignoring case.
void BM_LookupKeywordPlain(benchmark::State& state) {
  ThesaurusBenchData& data = ThesaurusBenchShared();
  for (auto _ : state) {
    size_t found = 0;
    for (const CString& keyword : data.keywords) {
      const std::vector<VXThesaurus::SElement>* level = &data.thesaurus.Entries()[0].Elements;
      int start = 0;
      bool matched = true;
      while (matched && start <= keyword.GetLength()) {
        int end = keyword.Find(u'|', start);
        if (end < 0) end = keyword.GetLength();
        const CString part = keyword.Mid(start, end - start);
        matched = false;
        for (const VXThesaurus::SElement& element : *level) {
          if (element.Names[0].Value().CompareNoCase(part.GetString()) == 0) {
            matched = true;
            if (end == keyword.GetLength()) ++found;
            level = &element.Elements;
            break;
          }
        }
        start = end + 1;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.keywords.size()));
}

BENCHMARK(BM_LookupKeywordPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupKeywordCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupKeywordWarm)->Unit(benchmark::kMillisecond);

}  // namespace
