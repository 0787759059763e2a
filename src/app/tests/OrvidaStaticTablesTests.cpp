// The program's static objects: every registered message has one number in
// the process, the one the name gives from any thread, and no two names
// share one; the formula tokens and paper sizes answer their look-ups with
// the first matching row, paper names without regard to case.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

TEST(OrvidaStaticTables, EveryMessageNameHasOneNumberFromEveryThread) {
  // Casting 0 to count - 1 reaches each message only while the enumerators run from 0 without gaps
  // and eCount stays last.
  const int count = static_cast<int>(EOrvidaMessage::eCount);
  std::vector<UINT> elsewhere(count);
  // The join comes before the first read of elsewhere, so the vector needs no lock.
  std::thread([&] {
    for (int i = 0; i < count; ++i)
      elsewhere[i] = ::RegisterWindowMessageW(OrvidaRegisteredMessageName(static_cast<EOrvidaMessage>(i)));
  }).join();
  std::set<UINT> numbers;
  for (int i = 0; i < count; ++i) {
    const auto message = static_cast<EOrvidaMessage>(i);
    SCOPED_TRACE(plat::ToUtf8(OrvidaRegisteredMessageName(message)));
    // RegisterWindowMessageW returns 0 on failure and otherwise a number from 0xC000 up. Without
    // this check, two failed registrations would pass the next comparison as 0 == 0.
    EXPECT_GE(OrvidaRegisteredMessage(message), 0xC000u);
    EXPECT_EQ(OrvidaRegisteredMessage(message), elsewhere[i]);
    numbers.insert(OrvidaRegisteredMessage(message));
  }
  // The set drops duplicates, so two names sharing a number leave it smaller than count.
  EXPECT_EQ(numbers.size(), static_cast<size_t>(count));
  EXPECT_EQ(plat::ToUtf8(OrvidaRegisteredMessageName(EOrvidaMessage::eVXPropertyEditorDlgMsg)),
               "VXPropertyEditorDlg::Msg");
}

TEST(OrvidaStaticTables, BothCollectionTokensInsertTheCollectionFormula) {
  ASSERT_EQ(FormulaTokens().size(), 21u);
  for (int id : {20, 21}) {
    const SFormulaToken* token = FindFormulaToken(id);
    ASSERT_NE(token, nullptr) << id;
    EXPECT_EQ(std::u16string(token->lpszCaption), u"@Collection");
    EXPECT_EQ(std::u16string(token->lpszInsert), u"\"@Collection[????]\"");
  }
  EXPECT_EQ(std::u16string(FindFormulaToken(16)->lpszInsert), u"\"@Interactive\"");
  // Ids have gaps: 16 and 20 have rows, 17 between them gives null.
  EXPECT_EQ(FindFormulaToken(17), nullptr);
}

TEST(OrvidaStaticTables, PaperLookUpsGiveTheFirstMatchingRow) {
  // A non-null name selects the look-up by name and leaves id unused at -1; a null name selects
  // the one by id.
  struct Case {
    const char16_t* name;
    int id;
    const char16_t* found;  // null: no row
    int foundId;
    float widthMM;
  };
  // Id 520 belongs to two rows: by id the first, "13x18", answers, while "5X7" reaches the other
  // by its name. An empty name matches a row of its own with id 0, unlike "B5", which has none.
  const Case cases[] = {
      {u"letter", -1, u"Letter", 200, 216},
      {u"A3+ (super b)", -1, u"A3+ (Super B)", 41, 330},
      {u"5X7", -1, u"5x7", 520, 127},
      {u"B5", -1, nullptr, 0, 0},
      {u"", -1, u"", 0, 0},
      {nullptr, 520, u"13x18", 520, 127},
      {nullptr, 200, u"Letter", 200, 216},
      {nullptr, 5910, u"33x28", 5910, 330},
      {nullptr, 999, nullptr, 0, 0},
  };
  ASSERT_EQ(PaperSizes().size(), 49u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? plat::ToUtf8(c.name) : std::to_string(c.id));
    const SPaperSize* row = c.name ? FindPaperSize(c.name) : FindPaperSize(c.id);
    if (!c.found) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::u16string(row->lpszName), c.found);
    EXPECT_EQ(row->nPaperID, c.foundId);
    // Whole millimetres are exact in a float, so plain equality needs no tolerance.
    EXPECT_EQ(row->fWidthMM, c.widthMM);
  }
}
