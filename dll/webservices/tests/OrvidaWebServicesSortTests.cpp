// Sort terms of file-list requests as engine sort definitions: the table of
// terms, the suffix rule (an unknown suffix keeps the order before it, a
// leading "-" is no suffix), tag keys holding "-", unknown terms and tags
// with the keys before them kept; and URL texts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/query/RKSortDefinition.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace sorttest {

struct SortTestKey {
  int key;
  int order;
  UINT tag;
  bool operator==(const SortTestKey&) const = default;
};

void PrintTo(const SortTestKey& key, std::ostream* out) {
  *out << "{" << key.key << ", " << key.order << ", " << key.tag << "}";
}

}  // namespace sorttest

namespace {

using sorttest::SortTestKey;


std::string SortTestTerms(const std::vector<CString>& terms) {
  std::string text;
  for (const CString& term : terms) text += "[" + wstest::Utf8(term) + "]";
  return text;
}

std::vector<SortTestKey> SortTestKeys(const CRKSortDefinition& definition) {
  std::vector<SortTestKey> keys;
  for (const CRKSortDefinition::SSortKey& key : definition.Data().keys) {
    keys.push_back({key.Key, static_cast<int>(key.Order), key.Id});
    // The fields the terms do not set stay at 0.
    EXPECT_EQ(static_cast<int>(key.CompareMode), 0);
    EXPECT_EQ(key.ValueKind, 0);
  }
  return keys;
}

TEST(WebServicesSort, TermsBecomeKeysInTheirOrderWithTheSuffixRule) {
  wstest::CacheTestCatalogue catalogue;
  const UINT title = catalogue.AddTag(u"XMP::dc", u"title", u"Title");
  const UINT dashed = catalogue.AddTag(u"Fixture", u"Date-Time", u"Date-Time");
  const CString titleKey = u"XMP::dc\\title\\Title\\0";
  const CString dashedKey = u"Fixture\\Date-Time\\Date-Time";
  struct Case {
    std::vector<CString> terms;
    bool result;
    std::vector<SortTestKey> keys;
  };
  const Case cases[] = {
      {{}, true, {}},
      {{u"datetime-desc", u"size"}, true, {{200, 1, 0}, {60, 0, 0}}},
      {{u"filename-desc", u"size-foo"}, true, {{20, 1, 0}, {60, 1, 0}}},
      {{u"size-asc", u"folder-bogus"}, true, {{60, 0, 0}, {50, 0, 0}}},
      {{u"DateTime-DESC", u"SmartFileName", u"EXTENSION-Asc", u"formatid", u"Folder"},
       true,
       {{200, 1, 0}, {22, 0, 0}, {23, 0, 0}, {30, 0, 0}, {50, 0, 0}}},
      // The only "-" is the first character: the term is compared whole.
      {{u"-desc"}, false, {}},
      {{u"size", u"-desc", u"filename"}, false, {{60, 0, 0}}},
      {{u"name"}, false, {}},
      {{u"tag" + titleKey + u"-desc", u"filename"}, true, {{1000, 1, title}, {20, 0, 0}}},
      {{u"tag" + titleKey}, true, {{1000, 0, title}}},
      // A tag key holding "-" loses what follows its last "-" unless a suffix comes after it.
      {{u"tag" + dashedKey}, false, {}},
      {{u"tag" + dashedKey + u"-asc"}, true, {{1000, 0, dashed}}},
      {{u"datetime-desc", u"tag" + dashedKey + u"-other"}, true, {{200, 1, 0}, {1000, 1, dashed}}},
      {{u"size", u"tagNo\\Such\\Tag", u"filename"}, false, {{60, 0, 0}}},
      // "tag" is case-sensitive, unlike the names of the table.
      {{u"Tag" + titleKey}, false, {}},
  };
  for (const Case& c : cases) {
    CRKSortDefinition definition;
    // Whatever the definition held before is gone.
    definition.Data().name = u"old";
    definition.Data().description = u"old sort";
    definition.Data().flags = CRKSortDefinition::eFlagCustomOrder;
    definition.Data().keys.push_back({});
    EXPECT_EQ(catalogue.Service().CreateSortDef(c.terms, &definition), c.result) << SortTestTerms(c.terms);
    EXPECT_EQ(SortTestKeys(definition), c.keys) << SortTestTerms(c.terms);
    EXPECT_TRUE(definition.Data().name.IsEmpty()) << SortTestTerms(c.terms);
    EXPECT_TRUE(definition.Data().description.IsEmpty()) << SortTestTerms(c.terms);
    EXPECT_EQ(definition.Data().flags, 0u) << SortTestTerms(c.terms);
  }
}

TEST(WebServicesURL, EncodeGivesPercentEncodedUTF8AndKeepsWhatItCannotEncode) {
  wstest::ProbeService service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  const std::u16string euros(300, u'\u20AC');
  std::u16string encodedEuros;
  for (size_t i = 0; i < euros.size(); ++i) encodedEuros += u"%E2%82%AC";
  const std::u16string lone = u"a\xDC00";
  struct Case {
    std::u16string text, encoded;
  };
  const Case cases[] = {
      {u"", u""},
      {u"beach.jpg", u"beach.jpg"},
      {u"Photos/Private 2016/party.jpg", u"Photos/Private%202016/party.jpg"},
      {u"100% sure", u"100%25%20sure"},
      {u"C:\\a?b=c&d#e", u"C:%5Ca?b=c&d#e"},
      {u"Z\u00FCrich", u"Z%C3%BCrich"},
      // Nine characters for each: more than four times the text's length.
      {euros, encodedEuros},
      // No UTF-8 form: handed back as it came.
      {lone, lone},
  };
  for (const Case& c : cases) {
    const CString encoded = service.URLEncode(CString(c.text.c_str(), static_cast<int>(c.text.size())));
    EXPECT_EQ(std::u16string(encoded.view()), c.encoded) << plat::ToUtf8(c.text.substr(0, 40));
  }
}

}  // namespace
