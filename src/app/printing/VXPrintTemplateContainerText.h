#pragma once
// VXPrintTemplateContainerText: a container that shows a text (plain or
// markup, with {placeholders} for variables) in its font, colour and
// alignment.
//
// Binary block after the container's (version word 16-bit, value 1): version
// word; Flags, Align (u32); FontFamily; FontSize (float); Color; FontStyle
// (u32); FontWeight, Reserved (i32); Content; Angle, TextAlign (i32);
// SpaceAbove, SpaceBelow (floats). Errors as in VXPrintTemplateContainer.h.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainer.h"

class VXPrintTemplateContainerText : public VXPrintTemplateContainer {
 public:
  enum ETextFlags : DWORD { eTextContentMarkup = 1 };
  enum EFontStyle : DWORD { eStyleBold = 1, eStyleItalic = 2, eStyleUnderlined = 4, eStyleStrikeout = 8 };
  enum EFontWeight : int { eWeightNormal = 0, eWeightLight = 1, eWeightBold = 2, eWeightExtraBold = 4 };
  enum ETextAlign : int { eTextLeft = 0, eTextRight = 1, eTextCenter = 2, eTextJustify = 3 };

  struct STextData {
    bool operator==(const STextData&) const = default;

    DWORD Flags = 0;
    DWORD Align = eAlignLeft | eAlignTop;  // of the text block in the rectangle
    CString FontFamily = u"Verdana";
    float FontSize = 12.0f;
    CString Color = u"#000000";
    DWORD FontStyle = 0;
    int FontWeight = eWeightNormal;
    int Reserved = 0;  // kept only in the binary form
    CString Content;
    int Angle = 0;  // 0, 90, 180 or 270 degrees
    int TextAlign = eTextLeft;
    float SpaceAbove = 0.0f;  // become the top and bottom padding of the text's layout
    float SpaceBelow = 0.0f;
  };

  explicit VXPrintTemplateContainerText(const std::shared_ptr<VXPrintTemplatePage>& page)
      : VXPrintTemplateContainer(page) {}
  VXPrintTemplateContainerText(const VXPrintTemplateContainerText& other) = default;

  int GetObjectType() const override { return eObjectContainerText; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // The text settings to their defaults.
  void Reset() override { TextData = STextData(); }
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  CString GetContentText() const override { return TextData.Content; }
  // Whether the text covers what lies below it: a fill or a border, or a
  // text colour that is not opaque (an unreadable colour counts as opaque black).
  virtual bool HasBackground() const;

  STextData TextData;
};
