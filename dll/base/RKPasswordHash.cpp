// The stored form of passwords (RKPasswordHash.h).
#include "base/RKPasswordHash.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/VXCharConvert.h"
#include "win32/MessageDigest.h"

namespace {

constexpr std::string_view kPasswordHashScheme = "pbkdf2-sha256";
// The salt length applies only when a text is made: 16 bytes give 32 hex digits. The parser takes
// a salt of any length above zero, but insists on a digest of exactly 32 bytes, 64 hex digits.
constexpr size_t kPasswordHashSaltBytes = 16;
constexpr size_t kPasswordHashDigestBytes = 32;
// A stored count above this is refused rather than run: a damaged or hostile
// file must not keep a log-in busy for minutes.
constexpr unsigned long kPasswordHashMaxIterations = 100000000;

// Each byte gives two digits, high half first: 0xAF becomes "af". The digits must stay lower-case,
// as PasswordHashBytesOfHex refuses "AF".
std::string PasswordHashHex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Lower-case hexadecimal digits only, an even number of them.
std::optional<std::vector<BYTE>> PasswordHashBytesOfHex(std::string_view text) {
  // An empty field is refused here, so a stored text without a salt has not the form.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<BYTE> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return bytes;
}

// Decimal digits without a leading zero, from 1 to the limit.
std::optional<unsigned int> PasswordHashIterationsOf(std::string_view text) {
  // Nine digits at most keep the sum below within 999999999, which fits a 32-bit unsigned long, so
  // the loop cannot overflow. Refusing a leading zero rules out the count 0 as well and leaves
  // each count a single spelling.
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  unsigned long count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<unsigned long>(c - '0');
  }
  if (count > kPasswordHashMaxIterations) return std::nullopt;
  return static_cast<unsigned int>(count);
}

// Gives nothing when the derivation fails; RKHashPassword turns that into an empty text and
// RKCheckPasswordHash into a refusal.
std::optional<std::array<BYTE, kPasswordHashDigestBytes>> PasswordHashDigest(const std::string& password, const BYTE* salt,
                                                                     size_t saltSize, unsigned int iterations) {
  std::array<BYTE, kPasswordHashDigestBytes> digest{};
  if (!plat::Pbkdf2HmacSha256(password.data(), password.size(), salt, saltSize, iterations, digest.data(),
                              digest.size()))
    return std::nullopt;
  return digest;
}

// The stored form of a password's digest.
CString PasswordHashText(unsigned int iterations, const BYTE* salt, size_t saltSize, const BYTE* digest) {
  const std::string text = std::string(kPasswordHashScheme) + "$" + std::to_string(iterations) + "$" +
                           PasswordHashHex(salt, saltSize) + "$" + PasswordHashHex(digest, kPasswordHashDigestBytes);
  return CString(VXCharConvert::UTF8ToUnicode(text).c_str());
}

struct PasswordHashFields {
  unsigned int iterations = 0;
  std::vector<BYTE> salt;
  std::vector<BYTE> digest;
};

// "pbkdf2-sha256$ITERATIONS$SALT$DIGEST" taken apart; nothing for any other form.
std::optional<PasswordHashFields> PasswordHashFieldsOf(const std::string& text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t end = text.find('$', start);
    // When no '$' is left, end is npos and the view runs to the end of the text. A trailing '$'
    // therefore adds an empty fifth field, and the count test below refuses the text. The views
    // point into text; what is returned are copies.
    fields.push_back(std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() != 4 || fields[0] != kPasswordHashScheme) return std::nullopt;
  const auto iterations = PasswordHashIterationsOf(fields[1]);
  auto salt = PasswordHashBytesOfHex(fields[2]);
  auto digest = PasswordHashBytesOfHex(fields[3]);
  if (!iterations || !salt || !digest || digest->size() != kPasswordHashDigestBytes) return std::nullopt;
  return PasswordHashFields{*iterations, std::move(*salt), std::move(*digest)};
}

}  // namespace

// The count should lie between 1 and kPasswordHashMaxIterations, since the parser refuses a text
// with any other.
CString RKHashPassword(const CString& password, unsigned int iterations) {
  BYTE salt[kPasswordHashSaltBytes];
  if (plat::FillRandomBytes(salt, sizeof salt) != 0) return CString();
  const auto digest = PasswordHashDigest(VXCharConvert::ToUTF8(password), salt, sizeof salt, iterations);
  if (!digest) return CString();
  return PasswordHashText(iterations, salt, sizeof salt, digest->data());
}

// Derives with the count and salt of the stored text, not with current settings, so texts made
// with different counts go on matching their passwords.
bool RKCheckPasswordHash(const CString& password, const CString& stored) {
  const auto fields = PasswordHashFieldsOf(VXCharConvert::ToUTF8(stored));
  if (!fields) return false;
  const auto digest =
      PasswordHashDigest(VXCharConvert::ToUTF8(password), fields->salt.data(), fields->salt.size(), fields->iterations);
  // Both sides hold 32 bytes here, because PasswordHashFieldsOf has refused a digest of any other
  // size.
  return digest && plat::ConstantTimeEqual(digest->data(), fields->digest.data(), kPasswordHashDigestBytes);
}

bool RKIsPasswordHash(const CString& stored) { return PasswordHashFieldsOf(VXCharConvert::ToUTF8(stored)).has_value(); }

unsigned int RKPasswordHashIterations(const CString& stored) {
  const auto fields = PasswordHashFieldsOf(VXCharConvert::ToUTF8(stored));
  // 0 cannot be mistaken for a stored count, because the parser refuses it.
  return fields ? fields->iterations : 0;
}

// The text passes the parser when the count is in range, so RKCheckPasswordHash runs the whole
// derivation on it before it answers.
CString RKUnmatchablePasswordHash(unsigned int iterations) {
  // A password matches only when PBKDF2 gives exactly these 32 bytes, which
  // takes a preimage search of the digest.
  const BYTE salt[kPasswordHashSaltBytes] = {};
  const BYTE digest[kPasswordHashDigestBytes] = {};
  return PasswordHashText(iterations, salt, sizeof salt, digest);
}
