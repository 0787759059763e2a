#pragma once
// What the package tests share: a temporary folder with files written by the
// test, the little-endian pieces the format is made of, and package bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "src/packandgo/VXPackage.h"
#include "testsupport/TestFolder.h"
#include "win32/WinString.h"

namespace packagetest {

using Bytes = std::string;

inline Bytes U16(uint16_t v) { return Bytes(reinterpret_cast<const char*>(&v), 2); }
inline Bytes U32(uint32_t v) { return Bytes(reinterpret_cast<const char*>(&v), 4); }
inline Bytes U64(uint64_t v) { return Bytes(reinterpret_cast<const char*>(&v), 8); }
inline Bytes F64(double v) { return Bytes(reinterpret_cast<const char*>(&v), 8); }
// The stream's string form: 0xFFFFFFFF, the length in code units, the code units.
inline Bytes Text(const std::u16string& s) {
  return U32(0xFFFFFFFF) + U32(static_cast<uint32_t>(s.size())) +
         Bytes(reinterpret_cast<const char*>(s.data()), 2 * s.size());
}
inline std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Bytes that deflate shrinks (words from a small vocabulary) or that it
// cannot (random), the same for every run.
inline Bytes Compressible(size_t size, unsigned seed = 1) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta ", "eta\n"};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) out += kWords[random() % 7];
  out.resize(size);
  return out;
}
inline Bytes Incompressible(size_t size, unsigned seed = 2) {
  std::mt19937 random(seed);
  Bytes out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The last-write time of a file, to the second (the package keeps whole seconds).
inline void SetModified(const std::string& posix, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, posix.c_str(), times, 0);
}

// A package whose extraction and appending run through a smaller output
// space, so that output comes out in several pieces per chunk.
class SmallOutputPackage : public VXPackage {
 public:
  explicit SmallOutputPackage(UINT outputBytes) : VXPackage(nullptr) { m_nOutBufferSize = outputBytes; }
};

// A package whose progress hook answers false from the given call on.
class StoppingPackage : public VXPackage {
 public:
  explicit StoppingPackage(int stopAtCall) : VXPackage(nullptr), m_stopAt(stopAtCall) {}
  bool OnProgress(int) override { return ++m_calls < m_stopAt; }
  bool OnPacket(int, const SPacketHeader&) override { return ++m_calls < m_stopAt; }
  int Calls() const { return m_calls; }

 private:
  int m_stopAt;
  int m_calls = 0;
};

}  // namespace packagetest
