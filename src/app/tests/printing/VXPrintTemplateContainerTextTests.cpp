// Whether a text container covers what lies below it: a fill or a border
// does, so does a text colour that is not opaque; an opaque or unreadable
// colour without either does not.
#include <gtest/gtest.h>

#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"

TEST(VXPrintTemplateContainerText, ATextHasABackgroundWithAFillABorderOrAColourThatIsNotOpaque) {
  const struct {
    const char* what;
    int fill, border;
    const char16_t* color;
    bool background;
  } cases[] = {
      {"black text", SPrintFill::eNone, SPrintBorder::eNone, u"#000000", false},
      {"half-transparent text", SPrintFill::eNone, SPrintBorder::eNone, u"rgba(0,0,0,0.5)", true},
      {"fully transparent text", SPrintFill::eNone, SPrintBorder::eNone, u"rgba(255,255,255,0)", true},
      {"an unreadable colour counts as opaque black", SPrintFill::eNone, SPrintBorder::eNone, u"blackish", false},
      {"a solid fill", SPrintFill::eSolid, SPrintBorder::eNone, u"#000000", true},
      {"a gradient", SPrintFill::eGradientH, SPrintBorder::eNone, u"#000000", true},
      {"a frame line", SPrintFill::eNone, SPrintBorder::eSolid, u"#000000", true},
  };
  printtest::OnePage t;
  t.Add<VXPrintTemplateContainerFile>(u"picture");
  auto text = t.Add<VXPrintTemplateContainerText>(u"caption");
  for (const auto& c : cases) {
    text->Data.Fill.Type = c.fill;
    text->Data.Border.Type = c.border;
    text->TextData.Color = c.color;
    EXPECT_EQ(text->HasBackground(), c.background) << c.what;
  }
}
