#pragma once
// The names that a print template file gives its values, with the codes the
// template objects store: one table per kind of value, shared by the reader
// and the writer so that what is written is what is read. Names compare with
// case; the writer writes the first name of a code.
#include <span>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace printfile {

struct SName {
  const char16_t* text;
  int code;
};

inline constexpr SName kDocumentTypes[] = {{u"static", 0}, {u"dynamic", 1}};
inline constexpr SName kUnits[] = {{u"px", 10}, {u"cm", 20}, {u"in", 30}, {u"mm", 40}, {u"%", 100}};
inline constexpr SName kFlows[] = {{u"default", 0}, {u"next", 10}, {u"odd", 20}, {u"even", 30}};
inline constexpr SName kOrientations[] = {{u"portrait", 0}, {u"landscape", 1}};
// The element of each section of a dynamic document, by section index.
inline constexpr SName kSections[] = {
    {u"front-cover", 0}, {u"back-cover", 1}, {u"group-header", 2}, {u"group-page", 3}, {u"group-footer", 4}};
inline constexpr SName kContainerTypes[] = {
    {u"file", 1100}, {u"graphic", 2100}, {u"qr-code", 2200}, {u"text", 1200}, {u"rect", 1300}};
inline constexpr SName kDisplayTypes[] = {
    {u"gridcell", 1}, {u"absolute", 0}, {u"fill-across", 20}, {u"fill-down", 21}, {u"fill-both", 22}};
inline constexpr SName kLinkTypes[] = {{u"default", 0}, {u"named", 1}, {u"oid", 2}};
inline constexpr SName kHorizontalAligns[] = {{u"left", 1}, {u"center", 2}, {u"right", 4}};
inline constexpr SName kVerticalAligns[] = {{u"top", 1024}, {u"middle", 2048}, {u"bottom", 4096}};
inline constexpr DWORD kHorizontalAlignBits = 7;
inline constexpr DWORD kVerticalAlignBits = 7168;
inline constexpr SName kTextAligns[] = {{u"left", 0}, {u"right", 1}, {u"center", 2}, {u"justify", 3}};
inline constexpr SName kFillTypes[] = {
    {u"none", 0}, {u"solid", 1}, {u"graphic", 2}, {u"gradient-h", 3}, {u"gradient-v", 4}};
inline constexpr SName kOverlayTypes[] = {
    {u"none", 0}, {u"overlay", 1}, {u"graphic", 1}, {u"mask", 2}, {u"alpha", 3}};
inline constexpr SName kOverlayAligns[] = {{u"center", 0}, {u"tile", 1}, {u"fit", 2}, {u"stretch", 3}};
inline constexpr SName kOverlayRotates[] = {{u"none", 0}, {u"cw", 1}, {u"ccw", 2}, {u"match", 3}};
inline constexpr SName kBorderTypes[] = {{u"none", 0}, {u"solid", 1}};
// In the order in which the writer writes the effects.
inline constexpr SName kEffects[] = {{u"usm-sharpen", 1}, {u"blur", 2}, {u"hsv-adjust", 4}, {u"rotate", 8}};
inline constexpr SName kFontWeights[] = {{u"normal", 0}, {u"light", 1}, {u"bold", 2}, {u"extrabold", 4}};
// Bits; "normal" adds none. The writer names the set bits in this order.
inline constexpr SName kFontStyles[] = {
    {u"normal", 0}, {u"bold", 1}, {u"italic", 2}, {u"underlined", 4}, {u"strikeout", 8}};

// The code of the name; false, code untouched, for a name the table lacks.
inline bool CodeOf(std::span<const SName> table, const CString& text, int& code) {
  for (const SName& entry : table)
    if (text == entry.text) {
      code = entry.code;
      return true;
    }
  return false;
}

// The first name of the code; empty for a code the table lacks.
inline CString NameOf(std::span<const SName> table, int code) {
  for (const SName& entry : table)
    if (entry.code == code) return CString(entry.text);
  return CString();
}

}  // namespace printfile
