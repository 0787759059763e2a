// The metadata side pane over a real metadata panel, a catalogue of JPEGs
// the real tool made and the real tool writing them, with background
// write-back off: a rating, a label or a keyword typed for a file that
// already waits with an earlier Title, then another file chosen. Yes to
// the save question puts the edit and the Title into the file (XMP Rating,
// Label, dc:Subject and IPTC Keywords as the tool reads them) and clears
// the file's pending mark, whichever road the edit takes (a rating or a
// label alone goes through its own task); No leaves the file as it was,
// keeps the edit in the catalogue and the file pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

using MDPane = CViewPaneFileWndContainerMetadata;

// The program's resources with the save question.
void MetadataPaneWBQuestion(testsupport::ResourceFile& file) {
  file.Set("message_table", "<message_group>" + containertest::ResourceMessages() +
                                mbedittest::Message("VXR_MSG_MDCONTAINER_SAVEBTN", "Save the changed values into the files now?") +
                                "</message_group>");
}

// The test layout with the label's row beside the others.
std::unique_ptr<CRKPanelLayout> MetadataPaneWBLayout(VXMetabase* store) {
  std::unique_ptr<CRKPanelLayout> layout = containertest::TagLayout(store);
  SControlDef label;
  label.nTagID = containertest::kLabel;
  label.strTagKey = store->GetTagKey(containertest::kLabel);
  layout->m_panels.front()->controls.push_back(label);
  return layout;
}

// The file's Title stored by an earlier save, still waiting for write-back.
void MetadataPaneWBPendingTitle(VXMetabase& store, UINT file, const CString& title) {
  VXMetabase::CTagValues values(&store);
  VXMetabase::STagValue value(containertest::kTitle);
  value.value = VXLangString(CString(), title);
  value.flags = VXMetabase::eValueUpdate;
  values.AddValue(value, false, false);
  ASSERT_TRUE(store.SetFileValues(file, values, VXMetabase::eSFVPending, 0));
  store.ValueCacheRemove(file);
}

}  // namespace

TEST(MetadataPaneWriteBack, YesWritesTheEditIntoTheFileAtOnceAndNoKeepsItPendingInTheCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  // The first three saves are answered Yes, the fourth No.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,6,6,7");
  containertest::Program program(5, {}, MetadataPaneWBQuestion);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  ASSERT_EQ(program.Engine().VXPGetProperty(60)->GetInt(), 0) << "background write-back is off";

  CRKControlContainerWnd* panel = nullptr;
  const MDPane::PanelMaker previous = MDPane::SetPanelMakerForTesting([&] {
    auto made = std::make_unique<CRKControlContainerWnd>(0, &program.Engine(), 0);
    panel = made.get();
    return std::unique_ptr<CRKControlContainerWnd>(std::move(made));
  });
  MDPane pane;
  MDPane::SetPanelMakerForTesting(previous);
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 700), &program.framed.frame,
                            MDPane::kPaneID));
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->m_hWnd, nullptr);
  {
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(MetadataPaneWBLayout(&store));
    panel->SaveLayouts(layouts);
    ASSERT_TRUE(panel->SelectLayout(u"Test"));
  }

  struct Case {
    const char* what;
    UINT file;
    const char16_t* rating;   // typed, or none
    const char16_t* label;    // typed, or none
    const char16_t* keyword;  // typed, or none
    bool yes;
  };
  const Case cases[] = {{"Yes, a rating and a keyword", 1, u"4", nullptr, u"pier", true},
                        {"Yes, the rating alone", 2, u"4", nullptr, nullptr, true},
                        {"Yes, the label alone", 3, nullptr, u"Red", nullptr, true},
                        {"No, a rating and a keyword", 4, u"4", nullptr, u"pier", false}};
  auto typed = [](const char16_t* text) { return text ? plat::ToUtf8(std::u16string(text)) : std::string(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetadataPaneWBPendingTitle(store, c.file, u"Harbour");
    ASSERT_TRUE(store.NeedsWriteBackFile(c.file, nullptr));
    panel->InnerSetValues({c.file}, c.file);
    if (c.rating) containertest::Type(*panel, containertest::kRating, c.rating);
    if (c.label) containertest::Type(*panel, containertest::kLabel, c.label);
    if (c.keyword) containertest::Type(*panel, containertest::kSubject, c.keyword);
    ASSERT_TRUE(panel->IsModified());

    // Another file chosen: the pane saves the edit first.
    pane.SetFiles(std::vector<UINT>{5}, 5);
    EXPECT_FALSE(panel->IsModified());

    // The catalogue holds the edit whatever the answer.
    EXPECT_EQ(containertest::Texts(store, c.file, containertest::kRating),
              c.rating ? containertest::Strings{typed(c.rating)} : containertest::Strings{});
    EXPECT_EQ(containertest::Texts(store, c.file, containertest::kSubject),
              c.keyword ? containertest::Strings{typed(c.keyword)} : containertest::Strings{});
    if (c.yes) {
      EXPECT_TRUE(testsupport::Eventually([&] { return !store.NeedsWriteBackFile(c.file, nullptr); }));
      EXPECT_EQ(program.db.PendingRows(c.file), 0);
      EXPECT_FALSE(program.db.Record(c.file).GetPendingMetadata());
      EXPECT_EQ(containertest::FileTag(program, c.file, "XMP-xmp:Rating"), typed(c.rating));
      EXPECT_EQ(containertest::FileTag(program, c.file, "XMP-xmp:Label"), typed(c.label));
      EXPECT_EQ(containertest::FileTag(program, c.file, "XMP-dc:Subject"), typed(c.keyword));
      EXPECT_EQ(containertest::FileTag(program, c.file, "IPTC:Keywords"), typed(c.keyword));
      EXPECT_EQ(containertest::FileTag(program, c.file, "XMP-dc:Title"), "Harbour");
    } else {
      for (const char* tag : {"XMP-xmp:Rating", "XMP-xmp:Label", "XMP-dc:Subject", "IPTC:Keywords", "XMP-dc:Title"})
        EXPECT_EQ(containertest::FileTag(program, c.file, tag), "") << tag;
      EXPECT_TRUE(store.NeedsWriteBackFile(c.file, nullptr));
      EXPECT_GT(program.db.PendingRows(c.file), 0);
      EXPECT_TRUE(program.db.Record(c.file).GetPendingMetadata());
    }
  }
  pane.DestroyWindow();
}
