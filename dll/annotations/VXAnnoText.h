#pragma once
// The text block every shape-based object carries: the expression the user
// typed, its parsed form that is drawn, the font, colours, margins and
// alignment, and its record in the annotation stream.
#include <memory>

#include "annotations/RKAnnoExport.h"
#include "gdi/GdiPlus.h"
#include "win32/WinString.h"

class CRKFile;
class VXAnnoContainer;

class RKANNO_API VXAnnoText {
 public:
  VXAnnoText();
  VXAnnoText(const VXAnnoText&) = delete;
  VXAnnoText& operator=(const VXAnnoText&) = delete;
  virtual ~VXAnnoText();

  float GetAngle() const { return m_angle; }
  void SetAngle(float angle) { m_angle = angle; }
  float GetAlpha() const { return m_alpha; }
  void SetAlpha(float alpha) { m_alpha = alpha; }
  int GetFontStyle() const { return m_fontStyle; }
  void SetFontStyle(int style) { m_fontStyle = style; }
  float GetFontSize() const { return m_fontSize; }
  void SetFontSize(float size) { m_fontSize = size; }
  bool GetFontAutoScale() const { return m_fontAutoScale; }
  void SetFontAutoScale(bool autoScale) { m_fontAutoScale = autoScale; }
  // Centre while the block has no string format.
  Gdiplus::StringAlignment GetHorzAlignment() const;
  void SetHorzAlignment(Gdiplus::StringAlignment alignment);
  Gdiplus::StringAlignment GetVertAlignment() const;
  void SetVertAlignment(Gdiplus::StringAlignment alignment);
  // (left, top, right, bottom) in the X, Y, Width and Height of the rectangle.
  const Gdiplus::RectF& GetInnerMargin() const { return m_innerMargin; }
  void SetInnerMargin(const Gdiplus::RectF& margin) { m_innerMargin = margin; }
  Gdiplus::Color GetOutlineColor() const { return m_outlineColor; }
  void SetOutlineColor(const Gdiplus::Color& color) { m_outlineColor = color; }
  float GetOutlineWidth() const { return m_outlineWidth; }
  void SetOutlineWidth(float width) { m_outlineWidth = width; }
  Gdiplus::Color GetFillColor() const { return m_fillColor; }
  void SetFillColor(const Gdiplus::Color& color) { m_fillColor = color; }
  Gdiplus::Color GetBackgroundColor() const { return m_backgroundColor; }
  void SetBackgroundColor(const Gdiplus::Color& color) { m_backgroundColor = color; }
  const CString& GetFontFace() const { return m_fontFace; }
  // Stores the face and makes the family anew from it among the installed fonts.
  void SetFontFace(const CString& face);
  // Null while there is none (after Clear, or an unknown face: then not available).
  const Gdiplus::FontFamily* GetFontFamily() const { return m_fontFamily.get(); }
  // A copy of the family (null removes it); the face text stays.
  void SetFontFamily(const Gdiplus::FontFamily* family);
  const CString& GetExpression() const { return m_expression; }
  void SetExpression(const CString& expression);
  const CString& DisplayText() const { return m_displayText; }
  bool TextDirty() const { return m_textDirty; }

  // Parses the expression through the container when it changed, then the parsed text.
  CString GetText(VXAnnoContainer* container);
  // The parsed text in the rectangle (world units of g).
  void Draw(VXAnnoContainer* container, const Gdiplus::RectF& rect, Gdiplus::Graphics* g);
  void Draw(const CString& text, VXAnnoContainer* container, const Gdiplus::RectF& rect, Gdiplus::Graphics* g);
  // Width and height of the text's outline as drawn in the rectangle (the
  // parsed text when text is null), widened by the outline pen.
  Gdiplus::SizeF CalcTextRect(VXAnnoContainer* container, Gdiplus::Graphics* g, const Gdiplus::RectF& rect,
                              const CString* text);
  // The line spacing in pixels of the block's family and style at that size
  // in points, at the vertical resolution of g.
  float GetFontSizeInPixels(float size, Gdiplus::Graphics* g) const;

  // Everything but the alpha and the dirty flag.
  void Clone(const VXAnnoText& other);
  // The appearance only.
  void CopyStyle(const VXAnnoText& other);
  // Empties the parsed text and drops family and string format.
  void Clear();

  bool Store(CRKFile* file) const;
  // Reads records of versions 1 to 3; the missing fields keep their defaults.
  bool Load(CRKFile* file);

 private:
  void Parse(VXAnnoContainer* container);
  // The outline of the text in the rectangle as drawn, rotated by the angle;
  // empty when the family is missing or not available.
  void BuildPath(const CString& text, VXAnnoContainer* container, const Gdiplus::RectF& rect, Gdiplus::Graphics* g,
                 Gdiplus::GraphicsPath& path) const;
  void InnerDraw(const CString& text, VXAnnoContainer* container, const Gdiplus::RectF& rect, Gdiplus::Graphics* g);
  Gdiplus::StringFormat& Format();

  CString m_expression;
  CString m_displayText;
  bool m_textDirty = true;
  float m_angle = 0;
  float m_alpha = 1.0f;
  Gdiplus::Color m_outlineColor{255, 0, 0, 0};
  Gdiplus::Color m_fillColor{255, 0, 0, 0};
  float m_outlineWidth = 0;
  CString m_fontFace;
  int m_fontStyle = 0;
  float m_fontSize = 12.0f;
  Gdiplus::RectF m_innerMargin{0.2f, 0.2f, 0.2f, 0.2f};
  std::unique_ptr<Gdiplus::FontFamily> m_fontFamily;
  std::unique_ptr<Gdiplus::StringFormat> m_stringFormat;
  bool m_fontAutoScale = false;
  Gdiplus::Color m_backgroundColor{0, 255, 255, 255};
};
