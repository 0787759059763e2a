// "HTML Format" blocks (ui/ClipboardHtml.h): one builder, one reader that
// checks the header's offsets against the data before it cuts.
#include "ui/ClipboardHtml.h"

#include <cstdio>

namespace {

constexpr std::string_view kClipboardHtmlBefore = "<html><body>\r\n<!--StartFragment-->";
constexpr std::string_view kClipboardHtmlAfter = "<!--EndFragment-->\r\n</body>\r\n</html>";

// The value of "Name:" in the header (the text before the first "<"), -1
// when it is missing or not a number.
long long ClipboardHtmlField(std::string_view header, std::string_view name) {
  const size_t at = header.find(name);
  if (at == std::string_view::npos) return -1;
  size_t pos = at + name.size();
  if (pos >= header.size() || header[pos] != ':') return -1;
  ++pos;
  long long value = 0;
  size_t digits = 0;
  for (; pos < header.size() && header[pos] >= '0' && header[pos] <= '9' && digits < 12; ++pos, ++digits)
    value = value * 10 + (header[pos] - '0');
  return digits ? value : -1;
}

bool ClipboardHtmlRange(long long start, long long end, size_t size) {
  return start >= 0 && start <= end && end <= static_cast<long long>(size);
}

}  // namespace

namespace plat::ui {

std::string MakeHtmlFormat(std::string_view fragment) {
  // The header's own length is fixed: ten digits per offset.
  const std::string probe = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                            "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";
  const size_t startHtml = probe.size();
  const size_t startFragment = startHtml + kClipboardHtmlBefore.size();
  const size_t endFragment = startFragment + fragment.size();
  const size_t endHtml = endFragment + kClipboardHtmlAfter.size();
  char header[160];
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                startHtml, endHtml, startFragment, endFragment);
  std::string block = header;
  block += kClipboardHtmlBefore;
  block += fragment;
  block += kClipboardHtmlAfter;
  return block;
}

std::optional<ClipboardHtml> ReadHtmlFormat(const BYTE* data, size_t size) {
  if (!data) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // A NUL ends the data, as the clipboard's text does.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  const std::string_view header = text.substr(0, text.find('<'));
  const long long startFragment = ClipboardHtmlField(header, "StartFragment");
  const long long endFragment = ClipboardHtmlField(header, "EndFragment");
  ClipboardHtml html;
  // ---- a document without fragment offsets (the program's own writer
  // gives only StartHTML and EndHTML) is its own fragment; it begins after
  // the header
  if (startFragment < 0 && endFragment < 0) {
    const long long startHtml = ClipboardHtmlField(header, "StartHTML");
    const long long endHtml = ClipboardHtmlField(header, "EndHTML");
    if (startHtml < static_cast<long long>(header.size()) || !ClipboardHtmlRange(startHtml, endHtml, text.size()))
      return std::nullopt;
    html.html = std::string(text.substr(static_cast<size_t>(startHtml), static_cast<size_t>(endHtml - startHtml)));
    html.fragment = html.html;
    return html;
  }
  // ----
  if (!ClipboardHtmlRange(startFragment, endFragment, text.size())) return std::nullopt;
  html.fragment = std::string(text.substr(static_cast<size_t>(startFragment), static_cast<size_t>(endFragment - startFragment)));
  const long long startHtml = ClipboardHtmlField(header, "StartHTML");
  const long long endHtml = ClipboardHtmlField(header, "EndHTML");
  if (startHtml < 0 && endHtml < 0) {
    html.html = html.fragment;
    return html;
  }
  if (!ClipboardHtmlRange(startHtml, endHtml, text.size()) || startFragment < startHtml || endFragment > endHtml)
    return std::nullopt;
  html.html = std::string(text.substr(static_cast<size_t>(startHtml), static_cast<size_t>(endHtml - startHtml)));
  return html;
}

}  // namespace plat::ui
