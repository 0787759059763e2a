#pragma once
// Words between UTF-16 and a dictionary's own encoding, through ICU. Strict
// both ways: a text with a character the encoding lacks, or bytes that are
// not valid in it, has no form (nullopt) rather than a replaced one, since a
// replaced word would be checked or inserted as another word.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

class SpellEncoding {
 public:
  // name as a "SET" line gives it ("UTF-8", "ISO8859-1", "microsoft-cp1251",
  // ...); an empty name is Hunspell's default, ISO8859-1. Unknown names
  // leave the encoding invalid.
  explicit SpellEncoding(const std::string& name);
  ~SpellEncoding();
  bool IsValid() const { return m_converter != nullptr; }
  std::optional<std::string> FromUtf16(std::u16string_view text) const;
  std::optional<std::u16string> ToUtf16(std::string_view bytes) const;

 private:
  struct Close {
    void operator()(UConverter* c) const;
  };
  std::unique_ptr<UConverter, Close> m_converter;
};
