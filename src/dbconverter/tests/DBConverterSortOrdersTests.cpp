// The custom sort orders of a conversion run: the manual file orders of
// folders, categories and the bookmark collection, read back from the
// target's own tables after the run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sq/RKSQLite.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "src/dbconverter/tests/Orvida4SourceFixture.h"
#include "testsupport/Orvida4DatabaseWriter.h"

using namespace convertertest;
using testsupport::Orvida4CategoryRecord;

namespace {

// The orders the target holds in one of its sort-order tables.
std::map<UINT, std::vector<UINT>> SortOrdersOfTarget(const std::u16string& target, LPCWSTR table) {
  CRKSQLite db;
  EXPECT_EQ(OpenOrvida4Source(db, target.c_str()), 0);
  orvida4test::RecordingSink sink;
  CString error;
  std::map<UINT, std::vector<UINT>> orders;
  EXPECT_EQ(ReadOrvida4SortOrders(db, table, orders, sink, error), 0) << RunUtf8(error);
  EXPECT_TRUE(sink.lines.empty());
  db.Close();
  return orders;
}

}  // namespace

TEST_F(ConverterRun, SortOrdersOfFoldersCategoriesAndBookmarksConvertThroughTheMaps) {
  // The entries of the folder's order: each becomes its file's new id, or is
  // dropped when the file has none (its old number could name an unrelated
  // new file of the target).
  const struct Entry {
    UINT old;
    const char* what;
    bool converted;
  } entries[] = {
      {2, "a file of the folder", true},
      {3, "a file whose folder is not in the source", false},
      {9, "a file the old database no longer holds", false},
      {4, "a file of another folder", true},
      {1, "the folder's other file", true},
  };
  std::vector<UINT> folderOrder;
  std::string described;
  for (const Entry& e : entries) {
    folderOrder.push_back(e.old);
    described += std::to_string(e.old) + ": " + e.what + (e.converted ? ", kept\n" : ", dropped\n");
  }
  const auto write = [&](const std::vector<std::vector<UINT>>& bookmarkOrders) {
    return [&, bookmarkOrders](Orvida4DatabaseWriter& w) {
      w.AddFolder(OldFolder(1, u"pics", 0, {}));
      w.AddFolder(OldFolder(2, u"more", 0, {}));
      w.AddFile(OldFile(1, 1, u"one.jpg"));
      w.AddFile(OldFile(2, 1, u"two.jpg"));
      w.AddFile(OldFile(3, 77, u"lost.jpg"));  // its folder is not in the source
      w.AddFile(OldFile(4, 2, u"four.jpg"));
      w.AddSettings({});
      Orvida4CategoryRecord kept;
      kept.id = 10;
      kept.name = u"Kept";
      w.AddCategory(kept);
      Orvida4CategoryRecord skipped;
      skipped.id = 30;
      skipped.name = u"By camera";
      skipped.dataText1 = u"Camera";
      w.AddCategory(skipped);
      w.AddSortOrder(orvida4::kFolderOrderTable, 1, folderOrder);
      w.AddSortOrder(orvida4::kFolderOrderTable, 5, {1});  // a folder that is not in the source
      w.AddSortOrder(orvida4::kGroupOrderTable, 10, {2, 1});
      w.AddSortOrder(orvida4::kGroupOrderTable, 30, {1, 2});
      UINT oid = 1;
      for (const auto& order : bookmarkOrders) w.AddSortOrder(orvida4::kBookmarkOrderTable, oid++, order);
    };
  };
  struct Case {
    const char* name;
    std::vector<std::vector<UINT>> bookmarkOrders;
    bool bookmarkOrderConverted;
  };
  for (const Case& c : std::vector<Case>{{"one bookmark order", {{4, 9, 1}}, true},
                                         {"two bookmark orders", {{4, 1}, {1, 4}}, false}}) {
    SCOPED_TRACE(c.name);
    const std::u16string name = plat::FromUtf8(std::string(c.name));
    WriteSource(write(c.bookmarkOrders), name + u".rkd4");
    CreateTarget((name + u".rkd5").c_str());
    // The orders as the run committed them: the diagnosis after the commit
    // drops the ids of files the target does not hold from the collections' orders.
    std::map<UINT, std::vector<UINT>> folderOrders, groupOrders, bookmarkOrders;
    CheckCommittedBeforeDiagnosis([&] {
      folderOrders = SortOrdersOfTarget(m_target, u"b4trklt1");
      groupOrders = SortOrdersOfTarget(m_target, u"b4trklt2");
      bookmarkOrders = SortOrdersOfTarget(m_target, u"b4trklt4");
    });
    Convert();
    ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
    for (const std::string& line :
         {std::string("-- Converting custom sort orders."), std::string("\t2 custom folder sort orders."),
          std::string("\t2 custom category sort orders."),
          "\t" + std::to_string(c.bookmarkOrders.size()) + " custom bookmark sort orders into Bookmark Collection."})
      EXPECT_TRUE(HasLine(line)) << line << "\n" << Protocol();
    // Only the skipped data-driven category, the file of the lost folder and the files off disk speak.
    EXPECT_EQ(m_run->Warnings().size(), 3u) << Protocol();

    const auto& files = m_run->FileMap();
    std::vector<UINT> converted;
    for (const Entry& e : entries)
      if (e.converted) converted.push_back(files.at(e.old));
    EXPECT_EQ(folderOrders, (std::map<UINT, std::vector<UINT>>{{m_run->FolderMap().at(1), converted}})) << described;
    EXPECT_EQ(groupOrders,
              (std::map<UINT, std::vector<UINT>>{{m_run->CategoryMap().at(10), {files.at(2), files.at(1)}}}));
    if (c.bookmarkOrderConverted)
      EXPECT_EQ(bookmarkOrders, (std::map<UINT, std::vector<UINT>>{{2, {files.at(4), files.at(1)}}}));
    else
      EXPECT_TRUE(bookmarkOrders.empty());
  }
}
