#pragma once
// A small RTF reader for the rich-edit control: the text of a document,
// with paragraphs and line breaks as "\r\n", tabs, the special characters
// RTF names, \'hh in the document's ANSI code page and \uN with its
// fall-back characters skipped. Destinations that hold no body text (font
// and colour tables, style sheets, information, pictures, objects, fields'
// instructions, "\*" destinations) are skipped. Groups nest to any depth in
// the input; the reader keeps the state of at most kRtfMaxDepth open groups
// and reads deeper ones in the state of the deepest one it keeps, so input
// of any nesting takes bounded memory and no recursion.
#include <string>
#include <string_view>

namespace plat::ui {

constexpr size_t kRtfMaxDepth = 4096;

// Whether the bytes begin as RTF does ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);
std::u16string RtfToText(std::string_view bytes);

}  // namespace plat::ui
