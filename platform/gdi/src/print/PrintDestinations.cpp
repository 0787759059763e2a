// The one list of printers: CUPS destinations, then the file printers.
#include "print/PrintDestinations.h"

#include <cstdlib>
#include <mutex>

#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::gdi::print {

namespace {

struct PrintDestinationsFiles {
  std::mutex lock;
  // Tells a list that was read and is empty from one not read yet.
  bool read = false;
  std::vector<Destination> printers;
};

PrintDestinationsFiles& ThePrintDestinationsFiles() {
  static PrintDestinationsFiles files;
  return files;
}

// Text of nothing but blanks gives an empty string, which ParseFilePrinters refuses as a name.
std::u16string PrintDestinationsTrim(std::u16string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
  while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return std::u16string(text.substr(start, end - start));
}

// Only the letters A to Z are folded; accented letters must match exactly.
bool PrintDestinationsSameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// The file printers, read from the environment the first time they are asked for.
std::vector<Destination> PrintDestinationsFilePrinters() {
  auto& files = ThePrintDestinationsFiles();
  std::lock_guard guard(files.lock);
  if (!files.read) {
    // Set even when the variable is missing, so the environment is looked at once.
    files.read = true;
    if (const char* value = std::getenv("ORVIDA_FILE_PRINTERS")) files.printers = ParseFilePrinters(plat::FromUtf8(value));
  }
  // The caller gets a copy made under the lock, so ListDestinations may change and move its
  // entries freely.
  return files.printers;
}

}  // namespace

// Entries have the form name=folder or name=folder,paper, with semicolons between them. An entry
// that cannot be used is left out without an error and the rest still count.
std::vector<Destination> ParseFilePrinters(std::u16string_view list) {
  std::vector<Destination> printers;
  size_t start = 0;
  // For "a=x;b=y", seven characters long, start runs 0, 4, 8 and the loop ends. An empty list
  // gives one empty entry, skipped for want of an equals sign.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(u';', start), list.size());
    const std::u16string_view entry = list.substr(start, end - start);
    start = end + 1;
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    Destination d;
    d.name = PrintDestinationsTrim(entry.substr(0, equals));
    std::u16string_view rest = entry.substr(equals + 1);
    // The paper follows the last comma; a folder may hold commas of its own.
    d.paper = DefaultPaper();
    // What follows the last comma must be a known paper, or the entry is dropped. A folder with a
    // comma in its name therefore needs a paper after it.
    const size_t comma = rest.rfind(u',');
    if (comma != std::u16string_view::npos) {
      const auto paper = PaperOfName(plat::ToUtf8(PrintDestinationsTrim(rest.substr(comma + 1))));
      if (!paper) continue;
      d.paper = *paper;
      rest = rest.substr(0, comma);
    }
    const auto windows = plat::PathFromUser(PrintDestinationsTrim(rest));
    const auto posix = windows ? plat::ToPosixPath(*windows) : std::nullopt;
    // A name holds no character that a DEVNAMES block or a file name would trip over.
    bool plain = !d.name.empty() && d.name.size() < 256;
    for (char16_t c : d.name) plain = plain && c >= 0x20 && c != u'\\' && c != u',';
    if (!plain || !posix) continue;
    bool twice = false;
    // Of entries with the same name the first one wins.
    for (const auto& p : printers) twice = twice || PrintDestinationsSameName(p.name, d.name);
    if (twice) continue;
    d.isFile = true;
    d.folder = *posix;
    d.driver = u"PDF file";
    d.port = plat::DisplayPath(*windows);
    d.comment = u"Writes PDF files into " + d.port;
    // Each number here must be one PaperOfNumber knows, since its result is used without a test.
    for (short number : {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_A5, DMPAPER_A3, DMPAPER_A6, DMPAPER_LEGAL})
      d.papers.push_back(*PaperOfNumber(number));
    bool offered = false;
    for (const auto& p : d.papers) offered = offered || (p.paper == d.paper.paper && p.width == d.paper.width);
    if (!offered) d.papers.insert(d.papers.begin(), d.paper);
    d.duplexOffered = false;
    printers.push_back(std::move(d));
  }
  return printers;
}

// After a time-out the CUPS part is empty, yet the file printers are still listed and the first of
// them becomes the default.
DestinationList ListDestinations() {
  DestinationList list;
  list.printers = CupsDestinations(list.timedOut);
  bool haveDefault = false;
  for (const auto& d : list.printers) haveDefault = haveDefault || d.isDefault;
  for (auto& f : PrintDestinationsFilePrinters()) {
    bool taken = false;
    // A CUPS queue hides a file printer of the same name, so a lookup by name has one answer
    // between the two.
    for (const auto& d : list.printers) taken = taken || PrintDestinationsSameName(d.name, f.name);
    if (taken) continue;
    // Without a CUPS default the first file printer is the default.
    f.isDefault = !haveDefault;
    haveDefault = true;
    list.printers.push_back(std::move(f));
  }
  return list;
}

// Each call lists the printers anew and so asks the server again. The details cost further
// requests and are fetched for the match alone.
std::optional<Destination> FindDestination(std::u16string_view name) {
  DestinationList list = ListDestinations();
  for (auto& d : list.printers) {
    if (!PrintDestinationsSameName(d.name, name)) continue;
    if (!d.isFile) CupsAddDetails(d);
    return std::move(d);
  }
  // After a time-out the name may belong to a queue that could not be listed, so it is not called
  // invalid.
  SetLastError(list.timedOut ? ERROR_TIMEOUT : ERROR_INVALID_PRINTER_NAME);
  return std::nullopt;
}

}  // namespace plat::gdi::print

void plat::gdi::SetFilePrintersForTesting(const std::u16string& list) {
  auto& files = print::ThePrintDestinationsFiles();
  std::lock_guard guard(files.lock);
  // Marks the list as read, so that a later request does not replace it with the environment's.
  files.read = true;
  files.printers = print::ParseFilePrinters(list);
}
