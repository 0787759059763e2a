// VXPERenderDC: text containers as markup (see VXPERenderDC.h).
#include <charconv>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"

namespace {

// "%fpt" whatever the locale: markup reads a decimal point.
CString RenderDCTextPoints(float size) {
  char buffer[64] = {};
  // One byte is held back for the terminator. The longest float in this form has 39 digits before
  // the point, which fits with room to spare; 10.5 gives "10.500000pt".
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, size, std::chars_format::fixed, 6);
  *result.ptr = '\0';
  CString out;
  for (const char* p = buffer; *p; ++p) out += static_cast<char16_t>(*p);
  return out + u"pt";
}

}  // namespace

// Starts from a frame with placeholders in braces, adds the text, then replaces the placeholders
// one after another. Only the rectangle's size enters the markup; the caller gives the position
// when it renders it. With mask set, the text is white on black whatever the container's colour.
void VXPERenderDC::BuildTextMarkup(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                   const std::shared_ptr<VXPrintTemplateContainerText>& container, const CRect& rect,
                                   CString& markup, bool mask) {
  (void)context;
  (void)page;
  markup.Empty();
  if (!container) return;
  const auto& data = container->TextData;
  const bool isMarkup = (data.Flags & VXPrintTemplateContainerText::eTextContentMarkup) != 0;
  CString text;
  // The designer shows a plain text as typed, with its variables unexpanded; a markup text is
  // expanded there too.
  if (m_designer && !isMarkup)
    text = data.Content;
  else if (!m_engine->ExpandVariables(data.Content, text, true, !isMarkup))
    text = data.Content;

  markup = u"<Border Padding='{margin}'><Border Width='{width}' Height='{height}' {bg}><StackPanel "
           u"VerticalAlignment='{valign}' HorizontalAlignment='{halign}' >";
  if (isMarkup) {
    markup += text;
  } else {
    CString margin;
    // The spacing is converted from the device's resolution to 72 per inch: 50 at 300 becomes 12,
    // with fractions dropped. Without a resolution, 72 leaves the values as they are.
    const int res = m_deviceResY > 0 ? m_deviceResY : 72;
    margin.Format(u"0,%d,0,%d", static_cast<int>(data.SpaceAbove * 72.0f / static_cast<float>(res)),
                  static_cast<int>(data.SpaceBelow * 72.0f / static_cast<float>(res)));
    std::vector<CString> lines;
    VXStringHelper::Tokenize(text, lines, CString(u"\r\n"), u'"', true, false);
    for (const CString& line : lines) {
      CString paragraph = u"<TextBlock TextWrapping='Wrap' Margin='{margin}' TextAlignment='{talign}' "
                          u"FontFamily='{fname}' FontSize='{fsize}' Foreground='{fcolor}' FontWeight='{fweight}' "
                          u"{td}>{s}{text}{/s}{rot}</TextBlock>";
      // The paragraph's margin must be filled in before it joins the markup, as the outer border
      // uses the same placeholder and is given zeros further down.
      paragraph.Replace(u"{margin}", margin.GetString());
      paragraph.Replace(u"{text}", line.GetString());
      markup += paragraph;
    }
  }
  markup += u"</StackPanel></Border></Border>";

  CString number;
  markup.Replace(u"{bg}", mask ? u"Background='#000000'" : u"");
  number.Format(u"%ld", static_cast<LONG>(rect.Width()));
  markup.Replace(u"{width}", number.GetString());
  number.Format(u"%ld", static_cast<LONG>(rect.Height()));
  markup.Replace(u"{height}", number.GetString());
  markup.Replace(u"{margin}", u"0,0,0,0");
  // The flags are tested in order, so left wins over centre, and right is what remains when
  // neither is set. The vertical alignment goes the same way, with bottom as the remainder.
  const DWORD align = data.Align;
  markup.Replace(u"{halign}", (align & VXPrintTemplateContainer::eAlignLeft)     ? u"Left"
                              : (align & VXPrintTemplateContainer::eAlignCenter) ? u"Center"
                                                                                 : u"Right");
  markup.Replace(u"{valign}", (align & VXPrintTemplateContainer::eAlignTop)      ? u"Top"
                              : (align & VXPrintTemplateContainer::eAlignMiddle) ? u"Center"
                                                                                 : u"Bottom");
  static const char16_t* const kTextAlign[] = {u"Left", u"Right", u"Center"};
  // The range check guards the table: 0 to 2 pick an entry, and any other value, negative ones
  // included, means justified.
  markup.Replace(u"{talign}", data.TextAlign >= 0 && data.TextAlign < 3 ? kTextAlign[data.TextAlign] : u"Justify");
  CString family;
  if (!m_engine->ExpandVariables(data.FontFamily, family, true, true)) family = data.FontFamily;
  markup.Replace(u"{fname}", family.GetString());
  markup.Replace(u"{fsize}", RenderDCTextPoints(data.FontSize).GetString());
  const SPrintColor colour = ParseColor(data.Color);
  // Only red, green and blue reach the markup: 0x80FF0000 becomes plain red. The alpha is applied
  // by RenderText when it blends the finished canvas.
  const DWORD argb = colour.ToArgb();
  const CString html =
      mask ? CString(u"#ffffff")
           : CRKPaintManager::HTMLColor(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  markup.Replace(u"{fcolor}", html.GetString());
  const char16_t* weight = u"Normal";
  switch (data.FontWeight) {
    case VXPrintTemplateContainerText::eWeightLight: weight = u"Light"; break;
    case VXPrintTemplateContainerText::eWeightBold: weight = u"Bold"; break;
    case VXPrintTemplateContainerText::eWeightExtraBold: weight = u"ExtraBold"; break;
    default: break;
  }
  markup.Replace(u"{fweight}", weight);
  const DWORD style = data.FontStyle;
  // Bold, italic and underline wrap the text in an element, while strikeout is an attribute of the
  // paragraph. Without a style the placeholders are replaced by nothing.
  const char16_t *open = u"", *close = u"", *decorations = u"";
  if (style & VXPrintTemplateContainerText::eStyleBold) {
    open = u"<Bold>";
    close = u"</Bold>";
  } else if (style & VXPrintTemplateContainerText::eStyleItalic) {
    open = u"<Italic>";
    close = u"</Italic>";
  } else if (style & VXPrintTemplateContainerText::eStyleUnderlined) {
    open = u"<Underline>";
    close = u"</Underline>";
  } else if (style & VXPrintTemplateContainerText::eStyleStrikeout) {
    decorations = u"TextDecorations='Strikethrough'";
  }
  markup.Replace(u"{s}", open);
  markup.Replace(u"{/s}", close);
  markup.Replace(u"{td}", decorations);
  markup.Replace(u"{rot}", u"");
}

// Opaque, upright text is rendered straight to the DC. Translucent or turned text is rendered at
// full strength on a copy of the page under its box, which is then put back with the colour's
// alpha.
void VXPERenderDC::RenderText(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                              const std::shared_ptr<VXPrintTemplateContainerText>& container, bool contentPass) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), 50, u"VXPERenderDC::RenderText", __LINE__, RK_SOURCE_FILE);
  if (!container || container->TextData.Content.IsEmpty()) return;
  const CRect box = ContainerDeviceRect(page, *container, true);
  if (box.IsRectEmpty()) return;
  const SPrintColor colour = ParseColor(container->TextData.Color);
  const int angle = container->TextData.Angle;
  CDC* dc = context->DC;
  // The comparison below lets each such text through in exactly one of the two passes: covered
  // text when contentPass is true, the rest when it is false.
  if (colour.Alpha() == 255 && angle == 0) {
    // Covered text goes into the page image, under what covers it; the rest
    // is drawn on the device itself, at its own resolution.
    if (IsOverlapped(container, page->Position) != contentPass) return;
    CString markup;
    BuildTextMarkup(context, page, container, box, markup, false);
    RenderMarkup(context, dc, box, markup, false);
    return;
  }
  // These texts need the page's pixels under them, so they belong to the content pass alone;
  // drawing them in the other pass as well would blend them twice.
  if (!contentPass) return;
  VXPIP* pageImage = m_pageDC ? m_pageDC->PIP(true) : nullptr;
  VXPIP canvas(m_engine->GetLog());
  if (!canvas.Create(box.Width(), box.Height(), 24, RGB(255, 255, 255))) return;
  if (pageImage) {
    CPoint at(0, 0);
    canvas.Copy(*pageImage, box, at);
  }
  // The copied background is turned along with the canvas, so the text can be laid out upright and
  // turning back restores the page under it. The layout takes the canvas's size after the turn.
  if (angle != 0) canvas.Rotate(angle, true);
  {
    VXPIPDC canvasDC(&canvas, nullptr, true);
    const CRect layout(0, 0, canvas.Width(), canvas.Height());
    CString markup;
    BuildTextMarkup(context, page, container, layout, markup, false);
    RenderMarkup(context, &canvasDC, layout, markup, false);
    // The drawing must be brought into the canvas before its DC ends and the canvas is turned
    // back.
    canvasDC.Update();
  }
  // Turning back may leave a pixel of slack: the box is what is drawn.
  if (angle != 0) canvas.RotateToSize(-angle, true, box.Width(), box.Height());
  // Composing over the page needs the page image, so without one the blend is used even on a
  // device that does not report blending.
  if (context->CanAlphaBlend() || !m_pageDC)
    canvas.AlphaBlend(dc, box.left, box.top, box.Width(), box.Height(), 0, 0, colour.Alpha(), false);
  else
    ComposeOverPage(dc, canvas, box.left, box.top, box.Width(), box.Height(), colour.Alpha());
}
