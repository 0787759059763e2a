#pragma once
// The clipboard's "HTML Format" (registered under that name): UTF-8 text
// with a header of byte offsets ("Version:0.9", StartHTML, EndHTML,
// StartFragment, EndFragment, each "Name:" and ten digits and CRLF) before
// the document, whose fragment lies between the "<!--StartFragment-->" and
// "<!--EndFragment-->" markers; a header with only StartHTML and EndHTML
// (the program's own writer) gives the document as its fragment, when it
// begins after the header. A header from another program is checked:
// offsets beyond the data, out of order or missing refuse the whole block
// (no text), and nothing is read past its end.
#include <optional>
#include <string>
#include <string_view>

#include "ui/Export.h"
#include "win32/WinTypes.h"

namespace plat::ui {

// The block for an HTML fragment (UTF-8), without its NUL.
UIP_API std::string MakeHtmlFormat(std::string_view fragment);

struct ClipboardHtml {
  // The whole document (the fragment when the header gives none).
  std::string html;
  std::string fragment;
};
// The header's document and fragment; nothing for a header that does not
// hold together.
UIP_API std::optional<ClipboardHtml> ReadHtmlFormat(const BYTE* data, size_t size);

}  // namespace plat::ui
