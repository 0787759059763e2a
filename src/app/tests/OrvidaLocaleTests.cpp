// The whole program over the photographer's library under a German and
// under the C locale, each a user's first start: its texts in the language
// the user chose at that start (the one that goes with the locale), the
// file window's count line with the locale's decimal separator, a clicked
// picture's date in the status bar in
// the locale's form (German 01.08.2020, the C locale's ISO 8601
// 2020-08-01), and the log naming the locale as the environment does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

// A dated picture of the names folder, the first tile of the whole catalogue.
const std::string kLocaleFile = std::string(lib::kNamesFolder) + "/ leading blank.jpg";
constexpr const char* kLocaleTile = " leading blank.jpg";

struct LocaleCase {
  const char* lang;
  const char* language;     // the user's choice at the first start
  const char* timelineTab;  // the tab's text in the language the locale asks for
  const char* files;        // the count line's word for files
  char decimal;
  // The date "YYYY:MM:DD hh:mm:ss" as the locale shows a date and time.
  std::string (*dateTime)(const std::string& exif);
};

std::string LocaleGermanDate(const std::string& e) {
  return e.substr(8, 2) + "." + e.substr(5, 2) + "." + e.substr(0, 4) + " " + e.substr(11);
}
std::string LocaleIsoDate(const std::string& e) {
  return e.substr(0, 4) + "-" + e.substr(5, 2) + "-" + e.substr(8, 2) + " " + e.substr(11);
}

const LocaleCase kLocaleCases[] = {
    {"de_DE.UTF-8", "de", "Zeitleiste", "Dateien", ',', LocaleGermanDate},
    {"C.UTF-8", "en", "Timeline", "files", '.', LocaleIsoDate},
};

class OrvidaLocale : public PhotographerSession, public ::testing::WithParamInterface<LocaleCase> {
 protected:
  // The map's parts as one line each, for a failure's message.
  std::string PartsText() const {
    std::string text;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      text += p.kind + " '" + p.text + "' " + std::to_string(p.x) + "," + std::to_string(p.y) + " [" + p.state +
              "] " + p.value + "\n";
    return text;
  }
  // The library's bytes in megabytes, as the count line sums them.
  double LibraryMegabytes() const {
    double bytes = 0;
    for (const lib::LibraryFile& f : library_.Files()) {
      struct stat info {};
      if (::stat(library_.Path(f.path).c_str(), &info) == 0) bytes += static_cast<double>(info.st_size);
    }
    return bytes / (1024.0 * 1024.0);
  }
};

}  // namespace

TEST_P(OrvidaLocale, DatesAndNumbersShowInTheEnvironmentsLocale) {
  const LocaleCase& locale = GetParam();
  extraEnvironment_ = {std::string("LANG=") + locale.lang};
  // The first start's language chooser takes the language it preselects.
  PreselectLanguage(locale.language);
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  // The log names the locale as the environment does.
  EXPECT_NE(Log().find(std::string("Application running using the locale '") + locale.lang + "'"), std::string::npos)
      << Log();

  // The Timeline tab, in the language asked for, shows the whole catalogue;
  // its count line sums the library's bytes with the locale's separator.
  const std::optional<testsupport::MappedPart> tab = desktop.AwaitPart("tab", locale.timelineTab);
  ASSERT_TRUE(tab) << PartsText();
  ASSERT_TRUE(desktop.Click(*tab));
  const std::regex countLine("^" + std::to_string(lib::kFiles) + " " + locale.files + ", ([0-9]+)[.,]([0-9]{2}) MB$");
  std::smatch parts;
  std::string caption;
  const bool counted = testsupport::Eventually([&] {
    caption.clear();
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "caption") caption = p.text;
    return std::regex_match(caption, parts, countLine);
  });
  ASSERT_TRUE(counted) << caption << "\n" << PartsText();
  EXPECT_EQ(caption[caption.size() - 6], locale.decimal) << caption;
  const double megabytes = std::stod(parts[1].str() + "." + parts[2].str());
  EXPECT_NEAR(megabytes, LibraryMegabytes(), 0.0051) << caption;

  // The picture, clicked, is named in the status bar with its date and
  // time; no pane shows a date with the month first, as the United States
  // write it.
  const auto file = std::find_if(library_.Files().begin(), library_.Files().end(),
                                 [](const lib::LibraryFile& f) { return f.path == kLocaleFile; });
  ASSERT_NE(file, library_.Files().end());
  const std::string shownDate = locale.dateTime(file->date);
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", kLocaleTile);
  ASSERT_TRUE(tile) << PartsText();
  ASSERT_TRUE(desktop.Click(*tile));
  const auto named = [&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "statuspane" && p.text.find(std::string(kLocaleTile) + " | " + shownDate) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(testsupport::Eventually(named)) << shownDate << "\n" << PartsText();
  const std::regex monthFirst("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}");
  for (const testsupport::MappedPart& p : desktop.Parts())
    if (p.kind == "statuspane") EXPECT_FALSE(std::regex_search(p.text, monthFirst)) << p.text;

  // Ended as the session's end asks, in any language.
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

INSTANTIATE_TEST_SUITE_P(Locales, OrvidaLocale, ::testing::ValuesIn(kLocaleCases),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                           return std::string(info.param.lang[0] == 'C' ? "C" : "German");
                         });

// The resource language a first start takes from the environment, among
// the resource file's languages.
TEST(OrvidaLocaleLanguage, TheFirstStartTakesTheEnvironmentsLanguageWhereTheResourcesHaveIt) {
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> variables;
    std::vector<CString> supported;
    const char16_t* chosen;
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {u"en", u"de"}, u"de"},
      {{{"LANG", "de_AT.UTF-8"}}, {u"en", u"de-at", u"de"}, u"de-at"},  // the whole tag before the language
      {{{"LANG", "C.UTF-8"}}, {u"en", u"de"}, u"en"},
      {{}, {u"en", u"de"}, u"en"},
      {{{"LANG", "fr_FR.UTF-8"}}, {u"en", u"de"}, u"en"},                          // not in the file
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr:de"}}, {u"en", u"de"}, u"de"},  // LANGUAGE's next
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {u"en", u"de"}, u"en"},        // nothing in the C locale
      {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {u"en", u"de"}, u"de"},
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {u"en", u"de"}, u"en"},
      {{{"LANG", "de_DE.UTF-8"}}, {}, u"en"},  // a resource file without its list
  };
  for (const Case& c : cases) {
    testsupport::ScopedLocaleVariables variables(c.variables);
    EXPECT_EQ(COrvidaApp::SystemLanguage(c.supported), CString(c.chosen)) << plat::ToUtf8(c.chosen);
  }
}
