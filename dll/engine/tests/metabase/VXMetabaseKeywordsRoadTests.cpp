// The keyword merge the whole road with the real tool: a JPEG whose flat
// keywords are partly outside its hierarchical ones is imported with the
// engine's default merge (the hierarchy is the master), and the write-back
// that follows puts the flat keywords back into the file beside those the
// hierarchy gives, where a separate tool call reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

// The lines of a text, sorted.
std::vector<std::string> KeywordsRoadLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(KeywordsRoad, FlatKeywordsNoHierarchyHoldsStayInTheStoreAndInTheFile) {
  wbtest::WriteBackDatabase db;
  db.Load({u"k.jpg"});
  const std::string file = db.Posix(1);
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Subject=plain",
                           "-XMP-dc:Subject=two words", "-XMP-dc:Subject=Leaf", "-XMP-lr:HierarchicalSubject=A|B|Leaf",
                           file});
  ASSERT_EQ(KeywordsRoadLines(wbtest::WriteBackDatabase::Read(file, "XMP-dc:Subject")),
            (std::vector<std::string>{"Leaf", "plain", "two words"}));

  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  std::vector<VXMetabase::SFileDef> files{{1, VXMetabase::SFileDef::eImportNew, 0}};
  ASSERT_TRUE(db.Store().ImportFiles(files, 0, &driver, nullptr));
  auto stored = [&db](UINT tag) {
    std::vector<std::string> texts;
    for (const std::u16string& text :
         db.Column(u"SELECT tdata FROM md_tag_data WHERE oid = 1 AND tag_oid = " + wbtest::WriteBackDatabase::Id(tag)))
      texts.push_back(plat::ToUtf8(text));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  // The hierarchy as the file has it; the flat keywords it gives, and those it does not hold.
  EXPECT_EQ(stored(wbtest::kHierarchical), std::vector<std::string>{"A|B|Leaf"});
  EXPECT_EQ(stored(wbtest::kSubject), (std::vector<std::string>{"A", "B", "Leaf", "plain", "two words"}));

  // The write-back the import made pending.
  ASSERT_TRUE(db.Store().NeedsWriteBackFile(1, nullptr));
  std::vector<VXMetabase::SFileDef> pending{{1, 7, 9}};
  ASSERT_TRUE(db.Store().WriteBack(pending, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(pending[0].status, VXMetabase::eWBWritten);
  EXPECT_EQ(KeywordsRoadLines(wbtest::WriteBackDatabase::Read(file, "XMP-dc:Subject")),
            (std::vector<std::string>{"A", "B", "Leaf", "plain", "two words"}));
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(file, "XMP-lr:HierarchicalSubject"), "A|B|Leaf");
}

}  // namespace
