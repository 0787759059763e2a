// Lengths typed with units: VXNumber::Parse over 1,000,000 texts ("12,5 mm",
// "3 in", "72pt", ...) beside the anchor, a bare loop over the same texts
// that narrows each to bytes, reads the number with strtod in the "C" locale
// and compares the rest, blanks skipped, with the unit names; and
// VXNumber::Format of the parsed lengths beside snprintf("%.2f") and the
// suffix. Both in the same run, each figure the median of the rounds; the
// run fails when a parse differs from the anchor's. Goal: Parse within 3
// times its anchor (Format is shown, with no goal: it formats in the user's
// locale).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "src/app/printing/VXNumber.h"
#include "win32/WinString.h"

namespace {

constexpr int kPrintNumberBenchCount = 1000000;
constexpr int kPrintNumberBenchRounds = 5;

std::vector<CString> PrintNumberBenchTexts() {
  const char16_t* const suffixes[] = {u" mm", u"mm", u" in", u" pt", u" cm", u" px", u"", u" m", u" %", u" IN"};
  std::vector<CString> texts;
  texts.reserve(kPrintNumberBenchCount);
  for (int i = 0; i < kPrintNumberBenchCount; ++i) {
    CString text;
    // Whole numbers and decimals with a point or a comma.
    if (i % 3 == 0)
      text.Format(u"%d", i % 2000);
    else
      text.Format(i % 3 == 1 ? u"%d.%d" : u"%d,%d", i % 500, i % 10);
    text += suffixes[i % 10];
    texts.push_back(text);
  }
  return texts;
}

struct PrintNumberBenchUnit {
  const char* name;
  int unit;
};
constexpr PrintNumberBenchUnit kPrintNumberBenchUnits[] = {{"MM", 20}, {"CM", 30}, {"M", 40},  {"IN", 200},
                                                           {"PX", 300}, {"PT", 400}, {"%", 100}};

// The anchor's parse: bytes, strtod, the unit by a compare without case.
VXNumber PrintNumberBenchAnchorParse(const CString& text) {
  char bytes[64];
  const int length = text.GetLength() < 63 ? text.GetLength() : 63;
  for (int i = 0; i < length; ++i) {
    const char16_t c = text[i];
    bytes[i] = static_cast<char>(c == u',' ? u'.' : c);
  }
  bytes[length] = '\0';
  char* end = nullptr;
  const double value = std::strtod(bytes, &end);
  char unit[64];
  int n = 0;
  for (const char* p = end; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '.') unit[n++] = *p;
  unit[n] = '\0';
  int code = n == 0 ? 0 : 10;
  for (const PrintNumberBenchUnit& u : kPrintNumberBenchUnits)
    if (n != 0 && ::strcasecmp(unit, u.name) == 0) code = u.unit;
  return VXNumber(value, code);
}

}  // namespace

int main() {
  const std::vector<CString> texts = PrintNumberBenchTexts();
  std::vector<VXNumber> parsed(texts.size()), anchored(texts.size());
  std::vector<CString> formatted(texts.size()), printed(texts.size());
  std::vector<double> parseAnchor, parseRun, formatAnchor, formatRun;
  bool same = true;
  for (int round = 0; round < kPrintNumberBenchRounds; ++round) {
    parseAnchor.push_back(bench_tools::TimeMs([&] {
      for (size_t k = 0; k < texts.size(); ++k) anchored[k] = PrintNumberBenchAnchorParse(texts[k]);
    }));
    parseRun.push_back(bench_tools::TimeMs([&] {
      for (size_t k = 0; k < texts.size(); ++k) parsed[k].Parse(texts[k]);
    }));
    formatAnchor.push_back(bench_tools::TimeMs([&] {
      char bytes[64];
      for (size_t k = 0; k < texts.size(); ++k) {
        std::snprintf(bytes, sizeof(bytes), "%.2f", anchored[k].Value);
        printed[k] = bytes;
        printed[k] += VXNumber::UnitSuffix(anchored[k].Unit);
      }
    }));
    formatRun.push_back(bench_tools::TimeMs([&] {
      for (size_t k = 0; k < texts.size(); ++k) formatted[k] = parsed[k].Format();
    }));
    for (size_t k = 0; same && k < texts.size(); ++k)
      same = parsed[k].Unit == anchored[k].Unit && parsed[k].Value == anchored[k].Value;
  }
  const double pa = bench_tools::MedianOf(parseAnchor), pr = bench_tools::MedianOf(parseRun);
  const double fa = bench_tools::MedianOf(formatAnchor), fr = bench_tools::MedianOf(formatRun);
  std::printf("lengths with units: %d texts (median of %d rounds)%s\n", kPrintNumberBenchCount,
              kPrintNumberBenchRounds, same ? "" : "  FAILED: a parse differs from the anchor's");
  std::printf("  anchor: strtod and a suffix compare:  %8.1f ms\n", pa);
  std::printf("  VXNumber::Parse:                      %8.1f ms  ratio %.2f\n", pr, pr / pa);
  std::printf("  goal: the ratio at most 3\n");
  std::printf("  anchor: snprintf %%.2f and the suffix: %8.1f ms\n", fa);
  std::printf("  VXNumber::Format (user's locale):     %8.1f ms  ratio %.2f\n", fr, fr / fa);
  return same ? 0 : 7;
}
