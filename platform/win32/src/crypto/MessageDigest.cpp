#include "win32/MessageDigest.h"

#include <openssl/evp.h>

#include <new>

namespace plat {
namespace {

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

MessageDigest::MessageDigest(const MessageDigest& other) : m_kind(other.m_kind), m_context(NewDigestContext()) {
  if (EVP_MD_CTX_copy_ex(Context(m_context), Context(other.m_context)) != 1) {
    EVP_MD_CTX_free(Context(m_context));
    throw std::bad_alloc();
  }
}

MessageDigest& MessageDigest::operator=(const MessageDigest& other) {
  if (this != &other) {
    if (EVP_MD_CTX_copy_ex(Context(m_context), Context(other.m_context)) != 1) throw std::bad_alloc();
    m_kind = other.m_kind;
  }
  return *this;
}

MessageDigest::~MessageDigest() { EVP_MD_CTX_free(Context(m_context)); }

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
