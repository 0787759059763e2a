// Annotation texts with the program's variables, over a catalogue of two
// files named "Tom & Jerry": a text without a variable comes back escaped or unchanged and
// makes no variable bundle; two containers of two files expand one text to
// each file's own values, escaped when asked.
#include <gtest/gtest.h>

#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

class AnnoContainerTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Tom & Jerry", 2);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override { app_.LendEngineForTesting(nullptr); }

  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace

TEST_F(AnnoContainerTest, TextsWithoutVariablesMakeNoBundle) {
  CRKAnnoContainer container(nullptr);
  container.FileOid() = 1;
  struct Case {
    bool escape;
    const char16_t* expected;
  };
  for (const Case& c : {Case{true, u"Tom &amp; Jerry &lt;3&gt; &quot;us&quot;"}, Case{false, u"Tom & Jerry <3> \"us\""}}) {
    CString out(u"before");
    container.ParseText(u"Tom & Jerry <3> \"us\"", out, true, c.escape);
    EXPECT_EQ(out, CString(c.expected)) << "escape " << c.escape;
  }
  EXPECT_EQ(container.GetVarContext(), nullptr);
}

TEST_F(AnnoContainerTest, EachContainerExpandsForItsOwnFile) {
  CRKAnnoContainer first(nullptr), second(nullptr);
  first.FileOid() = 1;
  second.FileOid() = 2;
  const CString text(u"{File.NameExt} of {Application.Database.Name}");
  CString a, b, escaped;
  first.ParseText(text, a, true, false);
  second.ParseText(text, b, true, false);
  second.ParseText(text, escaped, true, true);
  EXPECT_EQ(a, CString(u"IMG_1.jpg of Tom & Jerry"));
  EXPECT_EQ(b, CString(u"IMG_2.jpg of Tom & Jerry"));
  EXPECT_EQ(escaped, CString(u"IMG_2.jpg of Tom &amp; Jerry")) << "the values escaped";
  ASSERT_NE(first.GetVarContext(), nullptr);
  EXPECT_EQ(first.GetVarContext()->GetCurrentFile(), 1u);
}
