// The tag value validator over the data types, with a store whose value
// separator splits list values.
#include <gtest/gtest.h>

#include <string>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/metabase/TagValidator.h"

namespace {

// Each row becomes a tag with just its type, count and flags filled in, and the verdict on the
// row's value must match the last column. Some types share values to pin their differences: "-12"
// passes for 100 but not for 101.
TEST(TagValidator, ValuesByDataType) {
  struct Case {
    UINT dtype;
    int cnt;
    UINT flags;
    const char16_t* value;
    bool valid;
  };
  const std::u16string keyword(30, u'k');
  // The whole text is 30 + 1 + 30 + 3 + 30 = 94 characters, over the count of 64, so it passes
  // only where flag 0x2 has it split at the separator.
  const std::u16string list = keyword + u";" + keyword + u" ; " + keyword;
  // One character over the count of 64, with no separator to split at, so 0x2 does not help it.
  // Counts of 0 and -1 set no limit.
  const std::u16string tooLong(65, u'x');
  const Case cases[] = {
      {0, 0, 0, u"anything", true},
      {1, 0, 0, u"\x01\x02", true},
      {102, 0, 0, u"12ab", true},
      // Three keywords of 30 fit a count of 64 one by one in a list tag.
      {2, 64, 0x2, list.c_str(), true},
      {2, 64, 0, list.c_str(), false},
      {2000, 64, 0x2, tooLong.c_str(), false},
      {2, 0, 0, tooLong.c_str(), true},
      {2, -1, 0, tooLong.c_str(), true},
      {5, 0, 0, u" y ", true},
      {5, 0, 0, u"N", true},
      {5, 0, 0, u"0", true},
      {5, 0, 0, u"yes", false},
      {100, 0, 0, u"1 000 000", true},
      {100, 0, 0, u"-12", true},
      {101, 0, 0, u"-12", false},
      {101, 0, 0, u"+12\t", true},
      {100, 0, 0, u"", true},
      {100, 0, 0, u"12a", false},
      {100, 0, 0, u"1\n2", false},
      {200, 0, 0, u"-1,5E3", true},
      {200, 0, 0, u"1.5e3", false},
      {201, 0, 0, u"-1.5", false},
      {220, 0, 0, u"2.5", true},
      {221, 0, 0, u"2.5", true},
      {221, 0, 0, u"1/3", false},
      {200, 0, 0, u"", true},
      {500, 0, 0, u"2021-03-04", true},
      {500, 0, 0, u"not a date", false},
      {510, 0, 0, u"10:30:15", true},
      {510, 0, 0, u"half past", false},
      {520, 0, 0, u"2021-03-04 10:30:15", true},
      {520, 0, 0, u"soon", false},
      {300, 0, 0, u"", false},
      {300, 0, 0, u"1", false},
  };
  // Declared before the validators, which are given its store's address, so it is destroyed after
  // them.
  sfvtest::SFVDatabase db;
  const CTagValidator validator(&db.Store());
  // The rows run through the copy, so copying must carry over whatever Validate needs.
  const CTagValidator copy(validator);
  for (const Case& c : cases) {
    VXMetabase::STag tag;
    tag.dtype = c.dtype;
    tag.cnt = c.cnt;
    tag.flags = c.flags;
    EXPECT_EQ(copy.Validate(c.value, tag), c.valid) << c.dtype << " '" << metabasetest::Utf8(c.value) << "'";
  }
}

// Names match in full and without regard to case. Unknown, empty and null names give 0.
TEST(TagValidator, ValidatorIdsByName) {
  EXPECT_EQ(CTagValidator::GetValidatorID(u"etdatetime"), 1);
  EXPECT_EQ(CTagValidator::GetValidatorID(u"ETDateTime"), 1);
  EXPECT_EQ(CTagValidator::GetValidatorID(u"ETDate"), 0);
  EXPECT_EQ(CTagValidator::GetValidatorID(u""), 0);
  EXPECT_EQ(CTagValidator::GetValidatorID(nullptr), 0);
}

}  // namespace
