#include "base/VXTextCoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/Blowfish.h"
#include "base/VXBlob.h"

namespace {

using rk::detail::Blowfish;

// The built-in key: 18 characters, keyed together with their terminating zero.
constexpr char kBuiltInKey[] = "OrvidaTextCoder#05";
static_assert(sizeof kBuiltInKey == 19);

constexpr size_t kMinKeyBytes = 4;
constexpr size_t kMaxKeyBytes = 56;

struct KeyState {
  std::mutex mutex;
  std::shared_ptr<const Blowfish> cipher;  // null until first use
};

KeyState& State() {
  static KeyState* state = new KeyState;  // never destroyed: coders may run during exit
  return *state;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key from the environment; empty when it is not set or not valid.
// (Neither the key nor its digits are ever logged.)
std::vector<uint8_t> EnvironmentKey() {
  const char* text = std::getenv("ORVIDA_TEXTCODER_KEY");
  std::vector<uint8_t> key;
  if (text == nullptr) return key;
  const size_t length = std::strlen(text);
  if (length % 2 != 0 || length / 2 < kMinKeyBytes || length / 2 > kMaxKeyBytes) return key;
  for (size_t i = 0; i < length; i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) {
      key.clear();
      return key;
    }
    key.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return key;
}

std::shared_ptr<const Blowfish> DefaultCipher() {
  const std::vector<uint8_t> key = EnvironmentKey();
  if (!key.empty()) return std::make_shared<const Blowfish>(key.data(), key.size());
  return std::make_shared<const Blowfish>(reinterpret_cast<const uint8_t*>(kBuiltInKey), sizeof kBuiltInKey);
}

std::shared_ptr<const Blowfish> Cipher() {
  KeyState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.cipher) s.cipher = DefaultCipher();
  return s.cipher;
}

// Each 8-byte block is two little-endian words, the left half first; stored
// texts depend on this order.
inline uint32_t LoadLE(const BYTE* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void StoreLE(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// Electronic code book over whole blocks; false for a length that is not a multiple of 8.
bool Encode(BYTE* data, size_t length) {
  if (length % 8 != 0) return false;
  if (length == 0) return true;
  const std::shared_ptr<const Blowfish> cipher = Cipher();
  for (size_t i = 0; i < length; i += 8) {
    uint32_t left = LoadLE(data + i), right = LoadLE(data + i + 4);
    cipher->Encipher(left, right);
    StoreLE(data + i, left);
    StoreLE(data + i + 4, right);
  }
  return true;
}

bool Decode(BYTE* data, size_t length) {
  if (length % 8 != 0) return false;
  if (length == 0) return true;
  const std::shared_ptr<const Blowfish> cipher = Cipher();
  for (size_t i = 0; i < length; i += 8) {
    uint32_t left = LoadLE(data + i), right = LoadLE(data + i + 4);
    cipher->Decipher(left, right);
    StoreLE(data + i, left);
    StoreLE(data + i + 4, right);
  }
  return true;
}

}  // namespace

void VXTextCoder::CodeString(const CString& text, VXBlob* blob) {
  const size_t characters = static_cast<size_t>(text.GetLength());
  // Room for the code units and at least one zero code unit, in whole blocks.
  const size_t padded = (2 * characters + 2 + 7) / 8 * 8;
  if (padded > 0xFFFFFFFFu) throw std::bad_array_new_length();
  blob->Create(static_cast<UINT>(padded));
  blob->Fill(0);
  BYTE* p = blob->Buffer();
  const char16_t* units = text.GetString();
  for (size_t i = 0; i < characters; ++i) {
    p[2 * i] = static_cast<BYTE>(units[i]);
    p[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
  }
  Encode(p, padded);
}

CString VXTextCoder::CodeString(const CString& text) {
  VXBlob blob;
  CodeString(text, &blob);
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(static_cast<size_t>(blob.Size()) * 5);
  const BYTE* p = blob.Buffer();
  for (UINT i = 0; i < blob.Size(); ++i) {
    if (i) out.push_back(u',');
    out.push_back(u'0');
    out.push_back(u'x');
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return CString(std::move(out));
}

CString VXTextCoder::DecodeString(const BYTE* data, UINT length) {
  if (data == nullptr || length == 0 || length % 8 != 0) return CString();
  std::vector<BYTE> plain(data, data + length);
  if (!Decode(plain.data(), plain.size())) return CString();
  std::u16string text;
  for (size_t i = 0; i + 1 < plain.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(plain[i] | (plain[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return CString(std::move(text));
}

CString VXTextCoder::DecodeString(const VXBlob* blob) {
  if (blob == nullptr) return CString();
  return DecodeString(blob->Buffer(), blob->Size());
}

bool VXTextCoder::SetKey(const BYTE* key, UINT length) {
  std::shared_ptr<const Blowfish> cipher;
  if (key == nullptr || length == 0) {
    cipher = DefaultCipher();
  } else {
    if (length < kMinKeyBytes || length > kMaxKeyBytes) return false;
    cipher = std::make_shared<const Blowfish>(key, length);
  }
  KeyState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cipher = std::move(cipher);
  return true;
}
