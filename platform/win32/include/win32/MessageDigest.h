#pragma once
// Message digests (MD5, SHA-1, SHA-256) computed by the system's cryptographic
// library, which uses the processor's hash instructions where it has them;
// with them HMAC-SHA-256, PBKDF2-HMAC-SHA-256 for stored passwords, a
// comparison whose time does not depend on where two byte runs differ, and
// bytes from the kernel's random source.
//
// Error rule: the only failure of the digests is running out of memory for a
// digest state, which throws std::bad_alloc; the free functions say theirs.
#include <cstddef>

#include "win32/Export.h"
#include "win32/WinTypes.h"

namespace plat {

enum class DigestKind { MD5, SHA1, SHA256 };

class WIN32P_API MessageDigest {
 public:
  static constexpr size_t kMaxSize = 32;

  explicit MessageDigest(DigestKind kind);
  // A copy continues independently from the same point of the message.
  MessageDigest(const MessageDigest& other);
  MessageDigest& operator=(const MessageDigest& other);
  ~MessageDigest();

  DigestKind Kind() const { return m_kind; }
  // The digest's length in bytes: 16, 20 or 32.
  size_t Size() const;

  // Starts a new message.
  void Reset();
  void Update(const void* data, size_t length);
  // Writes Size() bytes: the digest of the bytes added so far. The message
  // is left as it was, so more bytes may follow and Final may be asked again.
  void Final(BYTE* digest) const;

 private:
  DigestKind m_kind;
  void* m_context;  // the library's digest context
};

inline constexpr size_t kHmacSha256Size = 32;

// The HMAC-SHA-256 of the message under the key (any length, empty too).
WIN32P_API void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                           BYTE (&mac)[kHmacSha256Size]);

// PBKDF2 with HMAC-SHA-256: outLength bytes derived from the password and
// the salt in the given number of iterations. False (out untouched) for no
// iterations, no output or a refusal of the library.
WIN32P_API bool Pbkdf2HmacSha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                                 unsigned int iterations, BYTE* out, size_t outLength);

// Whether the two runs of length bytes are equal, in a time that depends on
// the length alone, so that a secret compared with a guess tells nothing of
// how much of the guess was right.
WIN32P_API bool ConstantTimeEqual(const void* a, const void* b, size_t length);

// Fills the buffer from the kernel's random source (getrandom); 0, or the
// Win32 error of the failure (the buffer then holds no secret worth using).
WIN32P_API DWORD FillRandomBytes(void* data, size_t length);

}  // namespace plat
