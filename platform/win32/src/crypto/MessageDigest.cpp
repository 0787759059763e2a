// Digests, HMAC and PBKDF2 through OpenSSL's EVP interface; random bytes
// from the kernel.
#include "win32/MessageDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <new>

#include "win32/WinError.h"

namespace plat {
namespace {

// Computes MD5, SHA-1 and SHA-256 digests in steps, one-shot HMAC-SHA256 and PBKDF2, a comparison
// that does not stop at the first difference, and random bytes. A MessageDigest owns one OpenSSL
// context, kept behind an untyped pointer and ready for Update as soon as it is constructed. Final
// works on a copy, so a running digest can be read and then fed further, and Reset starts again
// with the same algorithm. Library failures surface as std::bad_alloc, a false result or a Win32
// error code, depending on the function.
const EVP_MD* DigestOf(DigestKind kind) {
  switch (kind) {
    case DigestKind::MD5:
      return EVP_md5();
    case DigestKind::SHA1:
      return EVP_sha1();
    case DigestKind::SHA256:
      break;
  }
  return EVP_sha256();
}

EVP_MD_CTX* Context(void* p) { return static_cast<EVP_MD_CTX*>(p); }

EVP_MD_CTX* NewDigestContext() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) throw std::bad_alloc();
  return ctx;
}

}  // namespace

MessageDigest::MessageDigest(DigestKind kind) : m_kind(kind), m_context(NewDigestContext()) { Reset(); }

// The destructor does not run for an object whose constructor throws, so the new context is freed
// by hand before the exception leaves.
MessageDigest::MessageDigest(const MessageDigest& other) : m_kind(other.m_kind), m_context(NewDigestContext()) {
  if (EVP_MD_CTX_copy_ex(Context(m_context), Context(other.m_context)) != 1) {
    EVP_MD_CTX_free(Context(m_context));
    throw std::bad_alloc();
  }
}

MessageDigest& MessageDigest::operator=(const MessageDigest& other) {
  if (this != &other) {
    if (EVP_MD_CTX_copy_ex(Context(m_context), Context(other.m_context)) != 1) throw std::bad_alloc();
    // Size and Reset go by m_kind while Final goes by the context, so both have to come from the
    // same object.
    m_kind = other.m_kind;
  }
  return *this;
}

MessageDigest::~MessageDigest() { EVP_MD_CTX_free(Context(m_context)); }

// These lengths must agree with the algorithms DigestOf picks, because Final writes that many
// bytes without being told the buffer's size. A new kind needs a case in both switches, or it is
// treated as SHA-256.
size_t MessageDigest::Size() const {
  switch (m_kind) {
    case DigestKind::MD5:
      return 16;
    case DigestKind::SHA1:
      return 20;
    case DigestKind::SHA256:
      break;
  }
  return 32;
}

void MessageDigest::Reset() {
  // Fails only when the library cannot allocate the algorithm's state.
  if (EVP_DigestInit_ex(Context(m_context), DigestOf(m_kind), nullptr) != 1) throw std::bad_alloc();
}

void MessageDigest::Update(const void* data, size_t length) {
  if (length == 0) return;
  EVP_DigestUpdate(Context(m_context), data, length);
}

void MessageDigest::Final(BYTE* digest) const {
  // Finishing consumes a context, so a copy is finished and this one goes on.
  EVP_MD_CTX* copy = NewDigestContext();
  unsigned int written = 0;
  const bool ok = EVP_MD_CTX_copy_ex(copy, Context(m_context)) == 1 && EVP_DigestFinal_ex(copy, digest, &written) == 1;
  EVP_MD_CTX_free(copy);
  if (!ok) throw std::bad_alloc();
}

}  // namespace plat

// ---- keyed digests, key derivation and comparison

namespace plat {

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length, BYTE (&mac)[kHmacSha256Size]) {
  // HMAC wants a non-null key pointer even for an empty key.
  static const BYTE kNoKey = 0;
  unsigned int written = 0;
  if (HMAC(EVP_sha256(), keyLength ? key : &kNoKey, static_cast<int>(keyLength),
           static_cast<const unsigned char*>(length ? data : &kNoKey), length, mac, &written) == nullptr)
    throw std::bad_alloc();
}

bool Pbkdf2HmacSha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                      unsigned int iterations, BYTE* out, size_t outLength) {
  // OpenSSL takes these lengths and the iteration count as int, so larger values are refused
  // before the casts below could change them.
  if (iterations == 0 || iterations > INT_MAX || out == nullptr || outLength == 0 || outLength > INT_MAX ||
      passwordLength > INT_MAX || saltLength > INT_MAX)
    return false;
  static const unsigned char kNothing = 0;
  return PKCS5_PBKDF2_HMAC(passwordLength ? static_cast<const char*>(password) : "", static_cast<int>(passwordLength),
                           saltLength ? static_cast<const unsigned char*>(salt) : &kNothing,
                           static_cast<int>(saltLength), static_cast<int>(iterations), EVP_sha256(),
                           static_cast<int>(outLength), out) == 1;
}

bool ConstantTimeEqual(const void* a, const void* b, size_t length) {
  return length == 0 || CRYPTO_memcmp(a, b, length) == 0;
}

DWORD FillRandomBytes(void* data, size_t length) {
  auto* bytes = static_cast<unsigned char*>(data);
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, or be interrupted by a signal, so the loop
  // goes on from what it has. With length 0 it is never entered and the result is success.
  while (got < length) {
    const ssize_t n = ::getrandom(bytes + got, length - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    got += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace plat
