// Random GUIDs and their registry text form.
#include "win32/Guid.h"

#include <pthread.h>

#include <atomic>
#include <memory>

#include "win32/MessageDigest.h"
#include "win32/WinError.h"

namespace {

// Random bytes drawn from the kernel in blocks: a system call for every
// GUID was a measurable part of adding a file. Each thread keeps its own
// block and wipes what it hands out, so no two GUIDs share bytes and none
// can be read back from the block afterwards.
constexpr size_t kGuidBlockBytes = 4096;

// A child process starts with a copy of its parent's block: handed out
// in both, the same bytes would make the same GUIDs. A fork discards every
// block kept before it.
std::atomic<unsigned> g_guidForks{0};

void GuidForked() { g_guidForks.fetch_add(1, std::memory_order_relaxed); }

const bool g_guidForkWatched = ::pthread_atfork(nullptr, nullptr, GuidForked) == 0;

struct GuidBlock {
  unsigned char bytes[kGuidBlockBytes];
  size_t used = kGuidBlockBytes;
  unsigned forks = 0;
};

DWORD GuidTakeRandom(unsigned char* out, size_t length) {
  // On the heap: a thread's own variables are carved from its stack, and
  // the web server's threads have small ones.
  thread_local std::unique_ptr<GuidBlock> kept;
  const unsigned forks = g_guidForks.load(std::memory_order_relaxed);
  if (!g_guidForkWatched || length > kGuidBlockBytes) return plat::FillRandomBytes(out, length);
  if (!kept) kept = std::make_unique<GuidBlock>();
  GuidBlock& block = *kept;
  if (block.forks != forks || kGuidBlockBytes - block.used < length) {
    if (const DWORD error = plat::FillRandomBytes(block.bytes, kGuidBlockBytes)) return error;
    block.used = 0;
    block.forks = forks;
  }
  std::memcpy(out, block.bytes + block.used, length);
  std::memset(block.bytes + block.used, 0, length);
  block.used += length;
  return 0;
}

}  // namespace

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  unsigned char bytes[16];
  if (const DWORD error = GuidTakeRandom(bytes, sizeof bytes)) return HRESULT_FROM_WIN32(error);
  GUID g;
  std::memcpy(&g, bytes, sizeof g);
  g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);          // version 4: random
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);        // variant 10xx: RFC 4122
  *pguid = g;
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPWSTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  // Digit by digit: a page of file records writes a GUID in each, and the
  // formatter's parse of the pattern cost more than the digits.
  constexpr char16_t kHex[] = u"0123456789ABCDEF";
  char16_t* out = lpsz;
  const auto digits = [&out, &kHex](unsigned long long value, int count) {
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) *out++ = kHex[(value >> shift) & 0xF];
  };
  *out++ = u'{';
  digits(guid.Data1, 8);
  *out++ = u'-';
  digits(guid.Data2, 4);
  *out++ = u'-';
  digits(guid.Data3, 4);
  *out++ = u'-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) *out++ = u'-';
    digits(guid.Data4[i], 2);
  }
  *out++ = u'}';
  *out = 0;
  return 39;
}
