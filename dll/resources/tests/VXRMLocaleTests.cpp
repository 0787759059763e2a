// The locale data: countries and time zones in file order with the names of
// every language, TLD defaulting to A2, the offsets of the "o" texts, the
// three lookups (a miss leaves the iterator at the end), a copy, a second
// load that replaces both lists, and every broken variant, which fails the
// load with its log entry and the same text as the error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"

namespace {

// The manager after loading a file with the locale section given.
struct LocaleLoad {
  // The folder is declared before the manager, so it is built first and destroyed last. The
  // manager therefore goes away while the folder object that held its file still exists.
  testsupport::TestFolder folder;
  VXResManager manager;
  bool loaded = false;
  CString error;
  // Writes a small resource file whose locale section is the given text and loads it at once. The
  // result is stored and not asserted here, so tests of broken data can use the same type; a test
  // that needs good data must assert loaded itself before it reads the lists.
  explicit LocaleLoad(const std::string& locale) {
    testsupport::ResourceFile file = resourcetest::SmallResourceFile({{"locale_data", locale}});
    loaded = manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false);
  }
};

// Wraps the zones in a section whose country table is present but empty, so that a failed load can
// be put down to the zones and not to a missing table.
std::string LocaleZones(const std::string& zones) {
  return "<country_table/><timezones_table>" + zones + "</timezones_table>";
}

TEST(RMLocale, CountriesAndZonesKeepFileOrderAndEveryLanguage) {
  LocaleLoad load(
      "<country_table><c a3=\"USA\" a2=\"US\"><n xml:lang=\"EN\">United States</n><n xml:lang=\"de\">Vereinigte "
      "Staaten</n>"
      "</c><!-- note --><c a2=\"de\" a3=\"DEU\" tld=\"germany\"><n xml:lang=\"de\">Deutschland</n></c>"
      "<c a3=\"ATA\" a2=\"\"><n xml:lang=\"en\">Antarctica</n></c><c a3=\"XKX\"><n xml:lang=\"en\">Kosovo</n></c>"
      "<x a3=\"NOT\"/></country_table>"
      "<timezones_table><tz tag=\"NPT\" extra=\"1\"><n xml:lang=\"en\">Nepal</n><n xml:lang=\"ne\">Nepal time</n>"
      "<o>5,45</o><o>9,9</o></tz><tz tag=\"UTC\"><n xml:lang=\"x-default\">UTC</n><o>0,0</o></tz></timezones_table>");
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const VXRMLocale& locale = load.manager.Locale();
  // Five elements stand in the table, but the x element and the comment between the countries add
  // no entry and raise no fault.
  ASSERT_EQ(locale.Countries().size(), 4u);
  const auto& usa = locale.Countries()[0];
  EXPECT_EQ(usa.A3, CString(u"USA"));
  EXPECT_EQ(usa.A2, CString(u"US"));
  EXPECT_EQ(usa.TLD, CString(u"US")) << "TLD defaults to A2, case unchanged";
  EXPECT_TRUE(usa.Spare.IsEmpty());
  ASSERT_EQ(usa.Names.size(), 2u);
  // Codes as written, not lower-cased.
  EXPECT_EQ(usa.Names[0].LangID(), CString(u"EN"));
  EXPECT_EQ(usa.Names[1].Value(), CString(u"Vereinigte Staaten"));
  EXPECT_EQ(locale.Countries()[1].TLD, CString(u"germany"));
  EXPECT_TRUE(locale.Countries()[2].A2.IsEmpty());
  EXPECT_TRUE(locale.Countries()[3].TLD.IsEmpty()) << "no a2 and no tld";
  ASSERT_EQ(locale.TimeZones().size(), 2u);
  EXPECT_EQ(locale.TimeZones()[0].Tag, CString(u"NPT"));
  // The offset is counted in minutes: 5 * 60 + 45 = 345. Had the second o been taken instead, 9,9
  // would have given 549.
  EXPECT_EQ(locale.TimeZones()[0].Offset, 345) << "only the first o is read";
  EXPECT_EQ(locale.TimeZones()[0].Names.size(), 2u);
  EXPECT_EQ(locale.TimeZones()[1].Names[0].LangID(), CString(u"x-default"));
}

// DEU and DDR share both the A2 code DE and the English name Germany, so a lookup that returned
// the last match would give index 2 where index 0 is expected.
TEST(RMLocale, LookupsFindTheFirstMatchOrLeaveTheIteratorAtTheEnd) {
  LocaleLoad load(
      "<country_table><c a3=\"DEU\" a2=\"DE\"><n xml:lang=\"en\">Germany</n></c>"
      "<c a3=\"XKX\"><n xml:lang=\"en\">Kosovo</n></c>"
      "<c a3=\"DDR\" a2=\"DE\"><n xml:lang=\"en\">Germany</n><n xml:lang=\"fr\">Allemagne</n></c></country_table>"
      "<timezones_table/>");
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const VXRMLocale& locale = load.manager.Locale();
  const auto& countries = locale.Countries();
  // The A2 and A3 lookups have the same signature, so a pointer to member lets one loop run both.
  // The name lookup takes a language string instead of a code and has its own table further down.
  struct Case {
    const char* what;
    bool (VXRMLocale::*lookup)(const CString&, VXRMLocale::CountryArray::const_iterator&) const;
    const char16_t* code;
    int found;  // index, -1 for none
  };
  // Kosovo has no a2 attribute, so its A2 is empty. The empty code is compared like any other text
  // and finds that country at index 1 instead of missing.
  const Case cases[] = {
      {"A2 of two countries: the first", &VXRMLocale::GetCountryFromA2, u"DE", 0},
      {"A2 with case", &VXRMLocale::GetCountryFromA2, u"de", -1},
      {"an empty A2", &VXRMLocale::GetCountryFromA2, u"", 1},
      {"A3", &VXRMLocale::GetCountryFromA3, u"DDR", 2},
      {"A3 with case", &VXRMLocale::GetCountryFromA3, u"deu", -1},
      {"A3 not in the table", &VXRMLocale::GetCountryFromA3, u"USA", -1},
  };
  for (const Case& c : cases) {
    // The iterator starts at the first country on purpose. A miss that left it untouched would
    // show as position 0, while the expected end position is 3.
    VXRMLocale::CountryArray::const_iterator it = countries.begin();
    EXPECT_EQ((locale.*c.lookup)(c.code, it), c.found >= 0) << c.what;
    EXPECT_EQ(it - countries.begin(), c.found >= 0 ? c.found : static_cast<long>(countries.size())) << c.what;
  }
  // Allemagne is the second name of the third country, so the lookup has to go through all names
  // of a country. The pair de and Germany misses although the text exists, because language and
  // text must match within one name.
  struct NameCase {
    const char16_t* language;
    const char16_t* text;
    int found;
  };
  // Language codes equal ignoring case, texts exactly.
  const NameCase names[] = {
      {u"EN", u"Germany", 0}, {u"FR", u"Allemagne", 2}, {u"en", u"germany", -1}, {u"de", u"Germany", -1}};
  for (const NameCase& c : names) {
    VXLangString name;
    name.LangID() = c.language;
    name.Value() = c.text;
    VXRMLocale::CountryArray::const_iterator it = countries.begin();
    EXPECT_EQ(locale.GetCountryFromName(name, it), c.found >= 0) << resourcetest::Utf8(c.text);
    EXPECT_EQ(it - countries.begin(), c.found >= 0 ? c.found : static_cast<long>(countries.size()));
  }
  // A copy is deep and keeps the log.
  VXRMLocale copy(locale);
  EXPECT_EQ(copy.Countries().size(), 3u);
  EXPECT_EQ(copy.Countries()[2].Names[1].Value(), CString(u"Allemagne"));
  // Assignment to an existing object is checked apart from copy construction, since the two are
  // separate operations in C++. The log has to come along as well as the lists.
  VXRMLocale assigned;
  assigned = locale;
  EXPECT_EQ(assigned.Countries().size(), 3u);
  EXPECT_EQ(assigned.Log(), locale.Log());
}

// Each text needs exactly two fields, split at a comma outside quotes, and the first must not be
// empty. A field gives its leading integer, so 15x reads as 15 and x as 0. The sign of the hours
// is not carried over to the minutes: -3,30 gives -180 + 30 = -150. Hours too large for the type
// end at 2147483647 and do not wrap.
TEST(RMLocale, OffsetsAreHoursTimesSixtyPlusTheAbsoluteMinutes) {
  struct Case {
    const char* text;
    bool valid;
    LONG offset;
  };
  const Case cases[] = {
      {"5,45", true, 345},
      {"1,0", true, 60},
      {"-3,30", true, -150},
      {"-3,-30", true, -150},
      {"x,y", true, 0},
      {" +2 , 15x", true, 135},
      {"\"9\",\"30\"", true, 570},
      {"\"1,5\",0", true, 60},  // a quoted comma does not split
      {"0", false, 0},
      {"1,2,3", false, 0},
      {",30", false, 0},
      {"", false, 0},
      {"99999999999,0", true, 2147483647},
  };
  for (const Case& c : cases) {
    // The rest of the zone is valid, so whether the load succeeds depends on the offset text
    // alone.
    LocaleLoad load(LocaleZones(std::string("<tz tag=\"T\"><n xml:lang=\"en\">T</n><o>") + c.text + "</o></tz>"));
    EXPECT_EQ(load.loaded, c.valid) << c.text;
    // A zone with a bad offset is not stored with offset 0 but left out, so the list is empty. The
    // continue keeps the loop away from the access to element 0 below.
    if (!c.valid) {
      EXPECT_EQ(resourcetest::Utf8(load.error), "Invalid format in o node in timezones/tz") << c.text;
      EXPECT_TRUE(load.manager.Locale().TimeZones().empty()) << c.text;
      continue;
    }
    ASSERT_EQ(load.manager.Locale().TimeZones().size(), 1u) << c.text;
    EXPECT_EQ(load.manager.Locale().TimeZones()[0].Offset, c.offset) << c.text;
  }
}

TEST(RMLocale, EmptyTablesLoadAndASecondLoadReplacesBothLists) {
  LocaleLoad load(
      "<country_table><c a3=\"DEU\"><n xml:lang=\"en\">Germany</n></c></country_table>" +
      std::string("<timezones_table><tz tag=\"CET\"><n xml:lang=\"en\">C</n><o>1,0</o></tz></timezones_table>"));
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  CString error;
  testsupport::ResourceFileContents contents;
  ASSERT_TRUE(
      load.manager.Load(testsupport::CompleteResourceFile(2, 3).WriteTo(load.folder, "b.xml").c_str(), error, false));
  // The reference is taken once and read again after the third load, so the test relies on the
  // manager filling the same locale object on each load.
  const VXRMLocale& locale = load.manager.Locale();
  ASSERT_EQ(locale.Countries().size(), 2u);
  EXPECT_EQ(locale.Countries()[0].A3, CString(u"DEU"));
  EXPECT_EQ(locale.Countries()[0].Names.size(), 3u) << "two languages and x-default";
  EXPECT_EQ(locale.Countries()[1].A3, CString(u"USA"));
  ASSERT_EQ(locale.TimeZones().size(), 2u);
  EXPECT_EQ(locale.TimeZones()[1].Tag, CString(u"NPT"));
  ASSERT_TRUE(
      load.manager.Load(resourcetest::SmallResourceFile({}).WriteTo(load.folder, "c.xml").c_str(), error, false))
      << resourcetest::Utf8(error);
  // The last file names no countries or zones of its own. Empty lists show that a load clears the
  // earlier data even when it has nothing to put in its place.
  EXPECT_TRUE(locale.Countries().empty());
  EXPECT_TRUE(locale.TimeZones().empty());
}

// Counts how often part occurs in text. The search goes on one character after the last hit, so
// overlapping hits count too: "aa" occurs twice in "aaa".
size_t LocaleCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RMLocale, EveryBrokenVariantFailsWithItsReasonAsTheErrorTextAndInTheLog) {
  for (const auto& broken : testsupport::BrokenLocaleResourceFiles(6)) {
    testsupport::TestFolder folder;
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(folder.Win(u"res.log"), 10));
    VXResManager manager;
    // The log is attached before the load, and both are new in each round, so the entries counted
    // below belong to this one variant.
    manager.SetLogfile(&log);
    CString error;
    EXPECT_FALSE(manager.Load(broken.file.WriteTo(folder, "res.xml").c_str(), error, false)) << broken.what;
    EXPECT_EQ(resourcetest::Utf8(error), broken.error) << broken.what;
    const std::string logged = resourcetest::LogText(log, folder, "res.log");
    // The step logs its own reason and the load logs its error text; a
    // missing table is logged by the load alone.
    EXPECT_EQ(LocaleCount(logged, broken.error), broken.logged.empty() ? 1u : 2u) << broken.what << "\n" << logged;
    // Nothing after the locale data was read.
    EXPECT_EQ(logged.find("Loading properties"), std::string::npos) << broken.what;
    EXPECT_TRUE(manager.SupportedLanguages().empty()) << broken.what;
  }
}

TEST(RMLocale, AFaultyZoneKeepsWhatWasReadBeforeIt) {
  struct Case {
    const char* what;
    std::string zone;
    const char* error;
  };
  // The first case has two faults, and the text of the later one, the bad offset, is what the
  // caller gets. The second has a good offset, so the missing language is reported, although
  // another name of that zone is complete. With neither names nor o, the missing o is the reason
  // given.
  const Case cases[] = {
      // The offset of a zone whose name lacks its language is still examined.
      {"a nameless language and a bad offset", "<tz tag=\"B\"><n>x</n><o>1</o></tz>",
       "Invalid format in o node in timezones/tz"},
      {"a nameless language", "<tz tag=\"B\"><n>x</n><n xml:lang=\"en\">y</n><o>1,0</o></tz>",
       "Missing xml:lang in timezones/tz/n"},
      {"neither names nor o", "<tz tag=\"B\"/>", "Missing o node in timezones/tz"},
  };
  for (const Case& c : cases) {
    // Zone C is valid and follows the faulty one. That it is absent from the list shows that
    // reading stops at the fault and does not just pass over the bad zone.
    LocaleLoad load(LocaleZones("<tz tag=\"A\"><n xml:lang=\"en\">A</n><o>2,0</o></tz>" + c.zone +
                                "<tz tag=\"C\"><n xml:lang=\"en\">C</n><o>3,0</o></tz>"));
    EXPECT_FALSE(load.loaded) << c.what;
    EXPECT_EQ(resourcetest::Utf8(load.error), c.error) << c.what;
    ASSERT_EQ(load.manager.Locale().TimeZones().size(), 1u) << c.what;
    EXPECT_EQ(load.manager.Locale().TimeZones()[0].Tag, CString(u"A")) << c.what;
  }
}

}  // namespace
