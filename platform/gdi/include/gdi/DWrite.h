#pragma once
// The DirectWrite subset the display windows call: the factory, text
// formats (family, weight, style, stretch, size in device-independent
// pixels, locale, alignments) and text layouts with their metrics, laid out
// by Pango with the installed fonts (a family that is not installed falls
// back as GDI's fonts do). ID2D1RenderTarget::DrawText and DrawTextLayout
// (D2D1.h) draw them.
//
// Error rule: calls answer an HRESULT; E_INVALIDARG for a null out pointer,
// string or format, or a size that is not above 0.
#include "com/ComPtr.h"
#include "gdi/GdiExport.h"
#include "win32/WinTypes.h"

typedef uint32_t UINT32;

enum DWRITE_FACTORY_TYPE { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };
enum DWRITE_FONT_WEIGHT { DWRITE_FONT_WEIGHT_NORMAL = 400, DWRITE_FONT_WEIGHT_BOLD = 700 };
enum DWRITE_FONT_STYLE { DWRITE_FONT_STYLE_NORMAL = 0, DWRITE_FONT_STYLE_OBLIQUE = 1, DWRITE_FONT_STYLE_ITALIC = 2 };
enum DWRITE_FONT_STRETCH { DWRITE_FONT_STRETCH_NORMAL = 5 };
enum DWRITE_TEXT_ALIGNMENT {
  DWRITE_TEXT_ALIGNMENT_LEADING = 0,
  DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
  DWRITE_TEXT_ALIGNMENT_CENTER = 2,
};
enum DWRITE_PARAGRAPH_ALIGNMENT {
  DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
  DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
  DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};

// In device-independent pixels; left and top are where the text starts
// within the layout box.
struct DWRITE_TEXT_METRICS {
  FLOAT left, top, width, widthIncludingTrailingWhitespace, height, layoutWidth, layoutHeight;
  UINT32 maxBidiReorderingDepth, lineCount;
};

class IDWriteFontCollection;

class GDIP_API IDWriteTextFormat : public virtual IUnknown {
 public:
  virtual HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) = 0;
  virtual HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) = 0;
  virtual DWRITE_TEXT_ALIGNMENT GetTextAlignment() = 0;
  virtual DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() = 0;
  virtual FLOAT GetFontSize() = 0;
};

class GDIP_API IDWriteTextLayout : public virtual IDWriteTextFormat {
 public:
  virtual HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics) = 0;
};

class GDIP_API IDWriteFactory : public virtual IUnknown {
 public:
  // collection must be null (the installed fonts).
  virtual HRESULT CreateTextFormat(const WCHAR* familyName, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                                   DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, FLOAT size,
                                   const WCHAR* localeName, IDWriteTextFormat** format) = 0;
  // The string (length characters) laid out by the format in a box of the size.
  virtual HRESULT CreateTextLayout(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, FLOAT maxWidth,
                                   FLOAT maxHeight, IDWriteTextLayout** layout) = 0;
};

typedef _com_ptr_t<IDWriteFactory> IDWriteFactoryPtr;
typedef _com_ptr_t<IDWriteTextFormat> IDWriteTextFormatPtr;
typedef _com_ptr_t<IDWriteTextLayout> IDWriteTextLayoutPtr;

// A shared factory is one object for the process; an isolated one is new.
GDIP_API HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, IDWriteFactory** factory);
