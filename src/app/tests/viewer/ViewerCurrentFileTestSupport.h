#pragma once
// What the viewer's status bar and file-command tests share: the forty
// catalogued pictures of ViewerSetTest, the status texts and messages in
// the test's resource file (a position template that shows its three
// numbers bare, a data template that starts with the separator marker and
// holds it twice in a row), label definitions and the store's rating and
// label tags in the catalogue, and the
// ratings and labels read back through the engine.
#include <string>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"

namespace viewercurrenttest {

constexpr COLORREF kRed = RGB(200, 30, 30), kGreen = RGB(30, 160, 30);

class ViewerCurrentFileTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    ASSERT_TRUE(LoadTexts());
    engine->XMPSetLabelDefs({{u"Red", kRed, 0}, {u"Green", kGreen, 0}});
    // The store's rating and label tags, as a load from the metadata tool gives them.
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    ASSERT_NO_FATAL_FAILURE(sfvtest::PutTags(*engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]}));
  }

  bool LoadTexts() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    const auto str = [](const char* id, const char* text) {
      return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
    };
    file.Set("string_table",
             "<string_group>" + str("VXR_VIEWER_SB_POS", "{0}|{1}|{2}") +
                 str("VXR_VIEWER_SB_DATA_IMAGE", "!sep!{File.Name}!sep!!sep!{File.Ext}") +
                 str("VXR_VIEWER_SB_DATA_DEFAULT", "{File.NameExt}") + str("VXR_VIEWER_SB_DATA_MP3", "mp3") +
                 str("VXR_VIEWER_SB_DATA_PDF", "pdf") + str("VXR_VIEWER_ZOOM_STAT", "!sep!{0}%") +
                 str("VXR_VIEWER_ZOOM_STAT_FTW", "!sep!fit") + str("VXR_VIEWER_NORATING", "unrated") +
                 str("VXR_VIEWER_NOLABEL", "unlabelled") + str("VXR_VIEWER_SB_LINK_ON", "linked") + "</string_group>");
    file.Set("message_table",
             "<message_group>"
             "<msg resid=\"VXR_MSG_VIEWER_MARKED_FILES\"><m xml:lang=\"x-default\"><cap>{0} marked</cap>"
             "<button btnid=\"1002\">Delete</button><button btnid=\"1003\">Flag</button>"
             "<button btnid=\"1004\">Rate</button></m></msg>"
             "<msg resid=\"VXR_MSG_VIEWER_CANNOT_OPEN\"><m xml:lang=\"x-default\"><cap>Cannot open {0}</cap></m></msg>"
             "</message_group>");
    CString error;
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  double Rating(UINT id) {
    double rating = 0;
    engine->Metabase().GetRating(id, rating);
    return rating;
  }
  std::string Label(UINT id) {
    CString label;
    engine->Metabase().GetLabel(id, label);
    return plat::ToUtf8(label.GetString());
  }
  int Dot(UINT id) {
    CRKCollectionManager::EType dot = CRKCollectionManager::eTypeNone;
    engine->CollectionManager().GetFileDot(id, dot);
    return int(dot);
  }
  int Flag(UINT id) {
    CRKCollectionManager::EType flag = CRKCollectionManager::eTypeNone;
    engine->CollectionManager().GetFileFlag(id, flag);
    return int(flag);
  }
};

}  // namespace viewercurrenttest
