// The current user's data protection (win32/DataProtection.h): the key file
// and AES-256-GCM through the system's cryptographic library. A protected
// run of bytes is the mark "ODP1", a 12-byte nonce, the cipher text and the
// 16-byte tag; the mark is authenticated with it.
#include "win32/DataProtection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "posix/Fd.h"
#include "shell/XdgBase.h"
#include "win32/MessageDigest.h"
#include "win32/WinError.h"

namespace plat {
namespace {

constexpr BYTE kProtectionMark[4] = {'O', 'D', 'P', '1'};
constexpr size_t kProtectionKeySize = 32, kProtectionNonceSize = 12, kProtectionTagSize = 16;
constexpr size_t kProtectionOverhead = sizeof kProtectionMark + kProtectionNonceSize + kProtectionTagSize;

std::string ProtectionKeyFolder() { return detail::XdgBase("XDG_CONFIG_HOME", ".config") + "/orvida"; }
std::string ProtectionKeyPath() { return ProtectionKeyFolder() + "/dataprotection.key"; }

// The key file is the user's own, a regular file no one else may read.
DWORD ProtectionReadKey(BYTE (&key)[kProtectionKeySize]) {
  posix::UniqueFd fd(::open(ProtectionKeyPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Win32ErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return ERROR_ACCESS_DENIED;
  if (info.st_size != static_cast<off_t>(kProtectionKeySize)) return ERROR_INVALID_DATA;
  size_t got = 0;
  while (got < kProtectionKeySize) {
    const ssize_t n = ::read(fd.Get(), key + got, kProtectionKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? Win32ErrorFromErrno(errno) : ERROR_INVALID_DATA;
    got += static_cast<size_t>(n);
  }
  return 0;
}

// A new key is written aside and linked into place, so that a second
// process making one at the same time keeps the first key and every
// process uses the same one.
DWORD ProtectionMakeKey() {
  const std::string folder = ProtectionKeyFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    const std::string parent = folder.substr(0, folder.rfind('/'));
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return Win32ErrorFromErrno(errno);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Win32ErrorFromErrno(errno);
  }
  BYTE key[kProtectionKeySize];
  if (const DWORD error = FillRandomBytes(key, sizeof key)) return error;
  std::string aside = folder + "/.dataprotection.XXXXXX";
  posix::UniqueFd fd(::mkostemp(aside.data(), O_CLOEXEC));
  if (!fd) return Win32ErrorFromErrno(errno);
  const bool written = ::fchmod(fd.Get(), 0600) == 0 && posix::WriteAll(fd.Get(), key, sizeof key) &&
                       ::fsync(fd.Get()) == 0;
  const int writeError = errno;
  std::memset(key, 0, sizeof key);
  DWORD result = written ? 0 : Win32ErrorFromErrno(writeError);
  if (written && ::link(aside.c_str(), ProtectionKeyPath().c_str()) != 0 && errno != EEXIST)
    result = Win32ErrorFromErrno(errno);
  ::unlink(aside.c_str());
  return result;
}

struct ProtectionCipherFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ProtectionCipher = std::unique_ptr<EVP_CIPHER_CTX, ProtectionCipherFree>;

// Enciphers (or deciphers) the run into out, with the mark as additional
// authenticated data; deciphering checks the tag.
bool ProtectionRun(bool encipher, const BYTE* key, const BYTE* nonce, const BYTE* in, size_t length, BYTE* out,
                   BYTE* tag) {
  if (length > static_cast<size_t>(INT_MAX)) return false;
  ProtectionCipher context(EVP_CIPHER_CTX_new());
  int n = 0;
  if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce, encipher ? 1 : 0) != 1 ||
      EVP_CipherUpdate(context.get(), nullptr, &n, kProtectionMark, sizeof kProtectionMark) != 1)
    return false;
  if (length > 0 && EVP_CipherUpdate(context.get(), out, &n, in, static_cast<int>(length)) != 1) return false;
  if (!encipher &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kProtectionTagSize), tag) != 1)
    return false;
  if (EVP_CipherFinal_ex(context.get(), out + length, &n) != 1) return false;
  return !encipher ||
         EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kProtectionTagSize), tag) == 1;
}

}  // namespace

DWORD ProtectUserData(const void* data, size_t length, std::vector<BYTE>& protectedBytes) {
  BYTE key[kProtectionKeySize];
  DWORD error = ProtectionReadKey(key);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    if ((error = ProtectionMakeKey()) != 0) return error;
    error = ProtectionReadKey(key);
  }
  if (error) return error;
  std::vector<BYTE> out(kProtectionOverhead + length + 1);  // GCM writes nothing at its end; room all the same
  std::memcpy(out.data(), kProtectionMark, sizeof kProtectionMark);
  BYTE* nonce = out.data() + sizeof kProtectionMark;
  BYTE* cipherText = nonce + kProtectionNonceSize;
  if ((error = FillRandomBytes(nonce, kProtectionNonceSize)) == 0 &&
      !ProtectionRun(true, key, nonce, static_cast<const BYTE*>(data), length, cipherText, cipherText + length))
    error = ERROR_GEN_FAILURE;
  std::memset(key, 0, sizeof key);
  if (error) return error;
  out.resize(kProtectionOverhead + length);
  protectedBytes.swap(out);
  return 0;
}

DWORD UnprotectUserData(const void* protectedBytes, size_t length, std::vector<BYTE>& data) {
  const auto* in = static_cast<const BYTE*>(protectedBytes);
  if (length < kProtectionOverhead || std::memcmp(in, kProtectionMark, sizeof kProtectionMark) != 0)
    return ERROR_INVALID_DATA;
  BYTE key[kProtectionKeySize];
  if (const DWORD error = ProtectionReadKey(key)) return error;
  const size_t plainLength = length - kProtectionOverhead;
  const BYTE* nonce = in + sizeof kProtectionMark;
  const BYTE* cipherText = nonce + kProtectionNonceSize;
  BYTE tag[kProtectionTagSize];
  std::memcpy(tag, cipherText + plainLength, sizeof tag);
  std::vector<BYTE> out(plainLength + 1);
  const bool read = ProtectionRun(false, key, nonce, cipherText, plainLength, out.data(), tag);
  std::memset(key, 0, sizeof key);
  if (!read) return ERROR_INVALID_DATA;
  out.resize(plainLength);
  data.swap(out);
  return 0;
}

}  // namespace plat
