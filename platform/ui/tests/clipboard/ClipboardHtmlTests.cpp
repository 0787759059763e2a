// "HTML Format": the block a fragment makes, byte for byte, read back; and
// a table of headers from other programs whose offsets do not hold
// together, each refused whole.
#include "ui/ClipboardHtml.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Passes the string's full size and not its length up to a NUL, so the reader also gets blocks
// that hold one.
std::optional<plat::ui::ClipboardHtml> ClipboardHtmlRead(const std::string& block) {
  return plat::ui::ReadHtmlFormat(reinterpret_cast<const BYTE*>(block.data()), block.size());
}
}  // namespace

TEST(ClipboardHtml, AFragmentMakesTheHeaderedDocumentAndReadsBack) {
  // Offsets count bytes, and the accented letter takes two in UTF-8, so the fragment is 12 long:
  // 139 to 151. The header is 13 + 22 + 20 + 26 + 24 = 105 bytes, where the document starts.
  const std::string block = plat::ui::MakeHtmlFormat("<b>caf\xc3\xa9</b>");
  EXPECT_EQ(block,
            "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000187\r\nStartFragment:0000000139\r\n"
            "EndFragment:0000000151\r\n<html><body>\r\n<!--StartFragment--><b>caf\xc3\xa9</b><!--EndFragment-->\r\n"
            "</body>\r\n</html>");
  const auto read = ClipboardHtmlRead(block);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fragment, "<b>caf\xc3\xa9</b>");
  EXPECT_EQ(read->html.substr(0, 12), "<html><body>");
  EXPECT_EQ(read->html.size(), 187u - 105u);
}

TEST(ClipboardHtml, HeadersThatDoNotHoldTogetherGiveNoText) {
  // 27 bytes. Behind a header of 13 + 20 + 18 = 51 bytes it runs from 51 to 78, so an end of 78 is
  // read and 79, one past the block, is refused.
  const std::string body = "<html><body>x</body></html>";
  const struct {
    const char* name;
    std::string block;
    bool read;
  } cases[] = {
      {"a fragment only", "StartFragment:20\r\nEndFragment:21\r\n<a>x</a>", true},
      {"no fragment offsets, the document inside the header", "Version:0.9\r\nStartHTML:10\r\nEndHTML:20\r\n" + body,
       false},
      {"no fragment offsets, the document after the header",
       "Version:0.9\r\nStartHTML:00000051\r\nEndHTML:00000078\r\n" + body, true},
      {"no fragment offsets, the document past the end",
       "Version:0.9\r\nStartHTML:00000051\r\nEndHTML:00000079\r\n" + body, false},
      {"one fragment offset only", "StartHTML:00000037\r\nEndHTML:00000064\r\nEndFragment:40\r\n" + body, false},
      {"the fragment past the end", "StartFragment:30\r\nEndFragment:9999\r\n" + body, false},
      {"the fragment ending before it starts", "StartFragment:40\r\nEndFragment:35\r\n" + body, false},
      {"the document past the end",
       "StartHTML:0000000010\r\nEndHTML:0099999999\r\nStartFragment:12\r\nEndFragment:13\r\n" + body, false},
      {"the fragment outside the document",
       "StartHTML:0000000070\r\nEndHTML:0000000080\r\nStartFragment:10\r\nEndFragment:13\r\n" + body, false},
      {"an offset that is no number", "StartFragment:x\r\nEndFragment:3\r\n" + body, false},
      {"offsets past a NUL in the block", std::string("StartFragment:36\r\nEndFragment:40\r\n<a>\0xxxxxxxx", 46),
       false},
  };
  // In the last case the NUL is at 37, between the fragment's offsets 36 and 40. Its string is
  // built with an explicit length of 46, as it would otherwise end at the NUL.
  for (const auto& c : cases) EXPECT_EQ(ClipboardHtmlRead(c.block).has_value(), c.read) << c.name;
  // A null pointer gives no text even when a length comes with it.
  EXPECT_FALSE(plat::ui::ReadHtmlFormat(nullptr, 10));
}

TEST(ClipboardHtml, TheProgramsDocumentWithoutFragmentOffsetsIsItsOwnFragment) {
  // The program's writer: a doctype line between the header and the document.
  const std::string block =
      "Version:0.9\r\nStartHTML:00000068\r\nEndHTML:00000080\r\n<!DOCTYPE HTML>\r\n<b>caf\xc3\xa9</b>";
  const auto read = ClipboardHtmlRead(block);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->html, "<b>caf\xc3\xa9</b>");
  EXPECT_EQ(read->fragment, read->html);
}
