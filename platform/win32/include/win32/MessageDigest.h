#pragma once
// Message digests (MD5, SHA-1, SHA-256) computed by the system's cryptographic
// library, which uses the processor's hash instructions where it has them.
//
// Error rule: the only failure is running out of memory for a digest state,
// which throws std::bad_alloc; every other call succeeds.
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

}  // namespace plat
