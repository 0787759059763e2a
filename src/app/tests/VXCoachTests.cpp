// The coach's topics: Open reads the topics file in the language asked for
// (falling back to the language's base part, English, "x-default"), the
// placeholders into the page frame and the folder; a topic without a text
// for the language stops the reading with the topics before it kept; a
// missing topics file or page frame answers false; every start shows the
// tip after the one stored; GetTopicURL finds a link topic's file in the
// language's, the base part's or the English subfolder of a folder whose
// path holds spaces and non-ASCII letters, and fills "{langid}" into web
// addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "src/app/coach/VXCoach.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "win32/TextConv.h"

namespace {

using apptest::SettingsStoreTest;

// The XML declaration must be the very first thing in the document, so the text starts right
// behind the opening bracket. The blanks around "welcome" and "only-de-de.html" are there to be
// trimmed, and the context id 0x10 must be read as hexadecimal 16.
const char kCoachTopics[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<vxcoach_resources>
  <topic id=" welcome " contextid="0x10">
    <t xml:lang="en"><![CDATA[<b>Welcome</b>]]></t>
    <t xml:lang="de"><![CDATA[<b>Willkommen</b>]]></t>
  </topic>
  <topic id="english"><t xml:lang="en">Only English</t></topic>
  <topic id="default"><t xml:lang="x-default">Anyone</t></topic>
  <topic id="deDE" href=" only-de-de.html "/>
  <topic id="de" href="only-de.html"/>
  <topic id="en" href="only-en.html"/>
  <topic id="both" href="both.html"/>
  <topic id="missing" href="missing.html"/>
  <topic id="spaced" href="file://pages/tip pagé.html"/>
  <topic id="web" href="https://example.org/coach?lang={langid}"/>
  <topic id="webUpper" href="HTTP://example.org/{langid}/tip.html"/>
  <placeholders>
    <p token="{product}"><l xml:lang="en">Orvida</l></p>
    <p token="{greeting}"><l xml:lang="en">Hello</l><l xml:lang="de">Hallo</l></p>
    <p><l xml:lang="en">no token</l></p>
  </placeholders>
</vxcoach_resources>
)";

// Gives each test a coach folder with language subfolders and the topics file beside it. A test
// may change or remove these files, since SetUp writes them again for the next one.
class VXCoachTest : public SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    // The blanks and the umlaut are deliberate: each path the coach builds has to get through
    // them.
    html_ = dir_.Posix("co ach ü/html");
    // The only-* files exist in one subfolder each, so finding one proves which folder was
    // searched; both.html lies in all three, so it shows which folder comes first. missing.html is
    // in none.
    for (const char* file : {"de-DE/only-de-de.html", "de-DE/both.html", "de/only-de.html", "de/both.html",
                             "en/only-en.html", "en/both.html", "en/pages/tip pagé.html", "base.html"}) {
      const std::filesystem::path path = html_ + "/" + file;
      std::filesystem::create_directories(path.parent_path());
      // Write takes a path relative to the test folder, so the full path is cut back to that. Only
      // base.html gets the page frame's placeholders.
      dir_.Write(std::filesystem::relative(path, dir_.Posix()).string(),
                 file == std::string("base.html") ? "<p>{greeting} {product}</p>{topic.text}" : "<p>page</p>");
    }
    dir_.Write("coach.xml", kCoachTopics);
  }

  // The coach folder's Windows path, without the trailing backslash.
  std::u16string Folder() const { return *plat::ToWindowsPath(html_); }

  // POSIX path of the coach folder, without a slash at the end; Folder() gives the same path in
  // Windows form.
  std::string html_;
};

// Turns each topic into one line, "id=text|href|context id", so that whole lists can be compared
// and read in a failure: "welcome=<b>Willkommen</b>||16" is a topic with a text, no link and
// context id 16.
std::vector<std::string> CoachTopicTexts(const VXCoach& coach) {
  std::vector<std::string> texts;
  for (const VXCoach::STopic& topic : coach.Topics())
    texts.push_back(plat::ToUtf8(topic.ID.view()) + "=" + plat::ToUtf8(topic.Text.view()) + "|" +
                    plat::ToUtf8(topic.Href.view()) + "|" + std::to_string(topic.ContextID));
  return texts;
}

TEST_F(VXCoachTest, OpenReadsTheTopicsInTheLanguageAndFillsThePageFrame) {
  VXCoach coach(app_.GetLog());
  ASSERT_TRUE(coach.Open(dir_.Win(u"coach.xml").c_str(), Folder().c_str(), u"de-DE")) << plat::ToUtf8(coach.LastError().view());
  // The folder was passed without a closing backslash; Open adds it.
  EXPECT_EQ(plat::ToUtf8(coach.Folder().view()), plat::ToUtf8(Folder()) + "\\");
  // The greeting has a German text, found for de-DE through its base part de; the product has only
  // an English one. {topic.text} is no placeholder of the file and stays in the frame.
  EXPECT_EQ(plat::ToUtf8(coach.PageFrame().view()), "<p>Hallo Orvida</p>{topic.text}");
  const std::vector<std::string> expected{
      "welcome=<b>Willkommen</b>||16", "english=Only English||0", "default=Anyone||0",
      "deDE=|only-de-de.html|0", "de=|only-de.html|0", "en=|only-en.html|0", "both=|both.html|0",
      "missing=|missing.html|0", "spaced=|file://pages/tip pagé.html|0",
      "web=|https://example.org/coach?lang={langid}|0", "webUpper=|HTTP://example.org/{langid}/tip.html|0"};
  EXPECT_EQ(CoachTopicTexts(coach), expected);
}

TEST_F(VXCoachTest, TopicAddressesComeFromTheLanguagesFolderOrTheWeb) {
  const struct Case {
    const char16_t* language;
    const char16_t* id;
    const char* address;  // a file below the coach folder, a web address, or null for none
  } cases[] = {
      {u"de-DE", u"deDE", "de-DE\\only-de-de.html"},
      {u"de-DE", u"de", "de\\only-de.html"},
      {u"de-DE", u"en", "en\\only-en.html"},
      {u"de-DE", u"both", "de-DE\\both.html"},
      {u"de", u"both", "de\\both.html"},
      {u"fr", u"both", "en\\both.html"},
      {u"fr", u"deDE", nullptr},
      {u"de-DE", u"missing", nullptr},
      {u"de-DE", u"spaced", "en\\pages\\tip pagé.html"},
      {u"de-DE", u"nothing", nullptr},
      {u"de-DE", u"welcome", nullptr},
      {u"de-DE", u"web", "https://example.org/coach?lang=de-DE"},
      {u"fr", u"webUpper", "HTTP://example.org/fr/tip.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.language) + " " + plat::ToUtf8(c.id));
    VXCoach coach(app_.GetLog());
    coach.Open(dir_.Win(u"coach.xml").c_str(), Folder().c_str(), c.language);
    // Filled beforehand to show that a failed search empties the address.
    CString address(u"left over");
    const bool found = coach.GetTopicURL(c.id, address);
    EXPECT_EQ(found, c.address != nullptr);
    // A std::string must not be built from a null pointer, so "no address" becomes the empty
    // string.
    std::string expected = c.address ? c.address : "";
    // Only file addresses get the coach folder in front; "://" marks the web addresses, which are
    // compared as they stand.
    if (c.address && expected.find("://") == std::string::npos) expected = plat::ToUtf8(Folder()) + "\\" + expected;
    EXPECT_EQ(plat::ToUtf8(address.view()), expected);
  }
}

TEST_F(VXCoachTest, WhatCannotBeReadFailsOpenAndKeepsWhatWasRead) {
  // Topic b has only a French text, and neither English nor "x-default" to fall back on, so
  // reading in English stops there. Topic c would be readable but comes after the stop.
  dir_.Write("untranslated.xml",
             "<vxcoach_resources><topic id='a'><t xml:lang='en'>A</t></topic>"
             "<topic id='b'><t xml:lang='fr'>B</t></topic><topic id='c'><t xml:lang='en'>C</t></topic>"
             "<placeholders><p token='{product}'><l xml:lang='en'>Orvida</l></p></placeholders></vxcoach_resources>");
  dir_.Write("anonymous.xml", "<vxcoach_resources><topic><t xml:lang='en'>A</t></topic></vxcoach_resources>");
  // The elements are left open, so the parser itself reports the error.
  dir_.Write("broken.xml", "<vxcoach_resources><topic id='a'>");
  const struct Case {
    const char* what;
    const char16_t* file;
    bool frame;  // base.html is in the folder
    // Only the beginning of the message, as the rest of a parser or file error is not fixed here.
    const char* error;
    std::vector<std::string> topics;
  } cases[] = {
      {"a topic without a text for the language", u"untranslated.xml", true,
       "Missing text for current language for topic b", {"a=A||0"}},
      {"a topic without an id", u"anonymous.xml", true, "Missing id for topic.", {}},
      {"a topics file that is no XML", u"broken.xml", true, "Error ", {}},
      {"no topics file", u"none.xml", true, "Error ", {}},
      {"no page frame", u"coach.xml", false, "base.html not found.", {"welcome=<b>Welcome</b>||16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is not put back, so the case without a page frame has to stay the last one.
    if (!c.frame) std::filesystem::remove(html_ + "/base.html");
    VXCoach coach(app_.GetLog());
    EXPECT_FALSE(coach.Open(dir_.Win(c.file).c_str(), Folder().c_str(), u"en"));
    EXPECT_EQ(plat::ToUtf8(coach.LastError().view()).substr(0, std::string(c.error).size()), c.error)
        << plat::ToUtf8(coach.LastError().view());
    std::vector<std::string> topics = CoachTopicTexts(coach);
    // Where topics are expected, the list is cut to their number: coach.xml is read before the
    // frame is missed, and its case names just the first topic. Where none are expected nothing is
    // cut, so the list must really be empty.
    if (!c.topics.empty()) topics.resize(std::min(topics.size(), c.topics.size()));
    EXPECT_EQ(topics, c.topics);
    // The page frame is read after a topic error too.
    EXPECT_EQ(coach.PageFrame().IsEmpty(), !c.frame);
  }
}

TEST_F(VXCoachTest, EveryStartShowsTheTipAfterTheOneShownLast) {
  // Topics with a link need no text, so these short files open without a language error.
  dir_.Write("three.xml",
             "<vxcoach_resources><topic id='one' href='a'/><topic id='two' href='b'/><topic id='three' href='c'/>"
             "</vxcoach_resources>");
  dir_.Write("single.xml", "<vxcoach_resources><topic id='one' href='a'/></vxcoach_resources>");
  // An empty setting starts with the first topic, and after the last one it begins again. A stored
  // id that the file lacks counts like the first topic, so "gone" leads to "two". With a single
  // topic the stored id stays as it is, even an unknown one.
  const struct Case {
    const char16_t* file;
    const char16_t* stored;
    const char* current;
  } cases[] = {
      {u"three.xml", u"", "one"},        {u"three.xml", u"one", "two"},      {u"three.xml", u"three", "one"},
      {u"three.xml", u"gone", "two"},    {u"single.xml", u"gone", "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file) + " after " + plat::ToUtf8(c.stored));
    // Has to be stored before the coach is created, as it stands for the tip shown at the start
    // before.
    ASSERT_TRUE(Store().SetStringU(VXCoach::kLastTopicSetting, c.stored));
    {
      // The inner block ends the coach's life before the setting is read back below.
      VXCoach coach(app_.GetLog());
      coach.Open(dir_.Win(c.file).c_str(), Folder().c_str(), u"en");
      EXPECT_EQ(plat::ToUtf8(coach.CurrentTopic().view()), c.current);
    }
    // The coach stores the topic it showed as it goes.
    EXPECT_EQ(plat::ToUtf8(Store().GetStringU(VXCoach::kLastTopicSetting, u"").view()), c.current);
  }
}

}  // namespace
