// The protocol view's boxes and page (ProtocolEntry.h).
#include "src/dbconverter/ProtocolEntry.h"

#include "src/toolframe/ProtocolView.h"

// Turns a protocol entry into markup by filling a fixed box template, unless the entry brings its
// own markup, which is then returned untouched. Joined boxes go through ProtocolPageMarkup to the
// page shared with the other tools.
const char16_t* const kProtocolBoxTemplate =
    u"<Border Margin='0,0,0,2' Padding='4,2,2,4' Background='{bg}' BorderBrush='{bb}' BorderThickness='1'>"
    u"<TextBlock Foreground='{tc}' {fs} TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Left'>"
    u"{data}</TextBlock></Border>";

namespace {

// Returns a reference to one of its arguments, so both must outlive the use; the static default
// colours do.
const CString& ProtocolEntryOr(const CString& value, const CString& fallback) {
  return value.IsEmpty() ? fallback : value;
}

}  // namespace

CString ProtocolBoxMarkup(const SProtocolEntry& entry) {
  if (!entry.markup.IsEmpty()) return entry.markup;
  static const CString kText(u"#000000"), kBackground(u"#e4e7ff"), kBorder(u"#f0f0f0");
  CString fontSize;
  // Without a size, {fs} is replaced by nothing; a size of 14 gives FontSize='14'.
  if (!entry.fontSize.IsEmpty()) fontSize.Format(u"FontSize='%s'", entry.fontSize.GetString());
  // The text goes in last, so that a place name inside it stays as it is.
  CString box(kProtocolBoxTemplate);
  box.Replace(u"{tc}", ProtocolEntryOr(entry.textColour, kText));
  box.Replace(u"{bg}", ProtocolEntryOr(entry.background, kBackground));
  box.Replace(u"{bb}", ProtocolEntryOr(entry.border, kBorder));
  box.Replace(u"{fs}", fontSize);
  box.Replace(u"{data}", entry.text);
  return box;
}

CString ProtocolPageMarkup(const CString& boxes) { return toolframe::ProtocolPageMarkup(boxes); }
