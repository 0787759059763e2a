/*
 * Builds the resource as bytes from the leaves up: each block is finished in its own vector, then
 * copied whole into its parent. Padding is counted from a block's own start, which stays right
 * after the copy because a parent pads to a multiple of four before it takes in a child.
 */
#pragma once
// A version resource (VS_VERSIONINFO) laid out as Windows lays it out, for
// tests of the calls that read one.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "win32/Version.h"

namespace testsupport {

namespace detail {

inline void Pad4(std::vector<BYTE>& b) {
  while (b.size() % 4) b.push_back(0);
}

inline void PutWord(std::vector<BYTE>& b, WORD w) {
  b.push_back(static_cast<BYTE>(w & 0xFF));
  b.push_back(static_cast<BYTE>(w >> 8));
}

// One block: length, value length, type, key, value, children.
inline std::vector<BYTE> Node(const std::u16string& key, WORD type, const std::vector<BYTE>& value, WORD valueLength,
                              const std::vector<std::vector<BYTE>>& children) {
  std::vector<BYTE> b;
  // Holds the place of the length, which is known only when the children are in.
  PutWord(b, 0);
  PutWord(b, valueLength);
  PutWord(b, type);
  for (char16_t c : key) PutWord(b, c);
  PutWord(b, 0);
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  // The length covers the header, the padding and the children, and must fit 16 bits.
  WORD length = static_cast<WORD>(b.size());
  std::memcpy(b.data(), &length, 2);
  return b;
}

inline std::vector<BYTE> Text(const std::u16string& s) {
  std::vector<BYTE> b;
  for (char16_t c : s) PutWord(b, c);
  PutWord(b, 0);
  return b;
}

}  // namespace detail

inline std::vector<BYTE> VersionBlock(DWORD fileMS, DWORD fileLS, WORD language, WORD codePage,
                                      const std::vector<std::pair<std::u16string, std::u16string>>& strings) {
  using namespace detail;
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = fixed.dwProductVersionMS = fileMS;
  fixed.dwFileVersionLS = fixed.dwProductVersionLS = fileLS;
  std::vector<BYTE> fixedBytes(sizeof fixed);
  std::memcpy(fixedBytes.data(), &fixed, sizeof fixed);
  std::vector<std::vector<BYTE>> texts;
  // A text's value length counts UTF-16 units with the terminator, not bytes: "1.0" gives 4 for 8
  // bytes.
  for (const auto& [k, v] : strings) texts.push_back(Node(k, 1, Text(v), static_cast<WORD>(v.size() + 1), {}));
  static const char16_t digits[] = u"0123456789abcdef";
  std::u16string table;
  // The table's key is the language, then the code page, four hex digits each: 0x0409 and 0x04B0
  // give "040904b0".
  for (int shift = 12; shift >= 0; shift -= 4) table += digits[(language >> shift) & 0xF];
  for (int shift = 12; shift >= 0; shift -= 4) table += digits[(codePage >> shift) & 0xF];
  std::vector<BYTE> stringFileInfo = Node(u"StringFileInfo", 1, {}, 0, {Node(table, 1, {}, 0, texts)});
  std::vector<BYTE> translation;
  // The same pair as in the table's key, here as binary, so its value length of 4 is in bytes.
  PutWord(translation, language);
  PutWord(translation, codePage);
  std::vector<BYTE> varFileInfo = Node(u"VarFileInfo", 1, {}, 0, {Node(u"Translation", 0, translation, 4, {})});
  return Node(u"VS_VERSION_INFO", 0, fixedBytes, sizeof fixed, {stringFileInfo, varFileInfo});
}

}  // namespace testsupport
