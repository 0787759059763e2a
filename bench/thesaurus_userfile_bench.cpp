// Parsing a generated IPTC user file of 20 MB (ten lists of keywords named
// as places and persons are, every third quoted, with extra terms for every
// tenth keyword) through
// the import dialog's parser, beside splitting the same text into its
// lines with std::u16string::find, each line copied out (the *Plain anchor).
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"

namespace {

constexpr size_t kUserFileBenchBytes = 20u * 1024 * 1024;
constexpr int kUserFileBenchLists = 10;

// A name of two to four syllables, as place and person names run, with the
// keyword's number so that every keyword of a list is another.
std::u16string UserFileBenchKeyword(int list, int n) {
  static const char16_t* const syllables[] = {u"ber", u"lin", u"os", u"lo", u"ma", u"dri", u"par", u"is",  u"ro",
                                              u"me", u"wien", u"an", u"na", u"kar", u"stad", u"el", u"sa", u"tor"};
  constexpr unsigned count = std::size(syllables);
  unsigned seed = static_cast<unsigned>(list) * 2654435761u + static_cast<unsigned>(n) * 40503u + 12345u;
  std::u16string text;
  const unsigned parts = 2 + seed % 3;
  for (unsigned i = 0; i < parts; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += syllables[(seed >> 16) % count];
  }
  text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
  text += u' ';
  for (const char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text;
}

std::u16string UserFileBenchNumber(int list) {
  std::u16string text;
  for (const char c : std::to_string(20 + list * 5)) text += static_cast<char16_t>(c);
  return text;
}

// The lists in turn, each keyword section followed by its extra terms, until
// the text holds the size asked for (one byte a character, as an ANSI file).
std::u16string UserFileBenchText() {
  std::u16string text = u"; generated keyword lists\r\n";
  const size_t perList = kUserFileBenchBytes / kUserFileBenchLists;
  for (int list = 0; list < kUserFileBenchLists; ++list) {
    const std::u16string number = UserFileBenchNumber(list);
    const size_t start = text.size();
    std::u16string terms = u"[\r\nSID " + number + u"\r\n";
    text += u"[\r\nID " + number + u"\r\n";
    for (int n = 0; text.size() + terms.size() - start < perList; ++n) {
      const std::u16string keyword = UserFileBenchKeyword(list, n);
      if (n % 3 == 0)
        text += u"\"" + keyword + u"\"\r\n";
      else
        text += keyword + u"\r\n";
      if (n % 10 == 0) terms += u"\"" + keyword + u"\",\"Other " + keyword + u"\"\r\n";
    }
    text += u"]\r\n" + terms + u"]\r\n";
  }
  return text;
}

const std::u16string& UserFileBenchShared() {
  static const std::u16string text = UserFileBenchText();
  return text;
}

void BM_UserFileParse(benchmark::State& state) {
  const std::u16string& text = UserFileBenchShared();
  size_t keywords = 0;
  for (auto _ : state) {
    SUserFileData data;
    if (!CDlgThesMgrImportRKIPTCUSR::ParseFile(text.c_str(), data)) state.SkipWithError("the file does not parse");
    keywords = 0;
    for (const auto& list : data.lists) keywords += list.second.size();
    benchmark::DoNotOptimize(keywords);
  }
  state.counters["keywords"] = static_cast<double>(keywords);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_UserFileParsePlain(benchmark::State& state) {
  const std::u16string& text = UserFileBenchShared();
  for (auto _ : state) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1)
      lines.emplace_back(text, start, end - start);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_UserFileParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserFileParsePlain)->Unit(benchmark::kMillisecond);

}  // namespace
