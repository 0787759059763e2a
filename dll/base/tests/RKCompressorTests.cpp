/*
 * Drives CRKCompressor through its one-call, gzip and block-stream forms. The input comes from
 * generators with fixed seeds, so a failure repeats. CompressInBlocks and UnCompressInBlocks hold
 * the pumping loop: they repeat the Next call on one block while it answers eCallAgain, then move
 * to the next block, and set the last flag on the final one. Zlib output is expanded again by the
 * same class, while gzip output goes to the real gzip program, which must be on the PATH of the
 * machine running the tests.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

#include "base/RKCompressor.h"
#include "base/VXBlob.h"
#include "testsupport/TestFolder.h"

extern char** environ;

namespace {

using Result = CRKCompressor::EResult;

// The standard fixes the sequence of mt19937 for a given seed, so each run sees the same bytes.
// Such noise has no repetition for deflate to use, which makes the packed form larger than the
// input.
std::vector<BYTE> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> v(n);
  for (BYTE& b : v) b = static_cast<BYTE>(rng());
  return v;
}

// Text-like data that compresses well.
std::vector<BYTE> Compressible(size_t n) {
  std::vector<BYTE> v;
  v.reserve(n);
  std::mt19937 rng(7);
  static const char* words[] = {"photo ", "album ", "keyword ", "rating ", "2024 ", "\n"};
  while (v.size() < n) {
    // The 6 must match the number of entries in words: a larger value would read past the array, a
    // smaller one would leave entries unused.
    const char* w = words[rng() % 6];
    // The last word is cut where n is reached, so the result has exactly n bytes.
    for (const char* p = w; *p && v.size() < n; ++p) v.push_back(static_cast<BYTE>(*p));
  }
  return v;
}

// Expands a gzip file with the real gzip program; the bytes it wrote, or nothing when it failed.
std::optional<std::string> Gunzip(const testsupport::TestFolder& folder, const std::string& name,
                                  const VXBlob& blob) {
  // The string is built with an explicit length because packed data may contain zero bytes.
  folder.Write(name + ".gz", std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()));
  const std::string path = folder.Posix(name + ".gz");
  // gzip -d replaces "ten.gz" with "ten", which is why the result is read back under the bare
  // name; -f keeps it from asking before it overwrites. The array points into path, which must
  // outlive the spawn, and has to end in a null pointer.
  std::vector<char*> argv{const_cast<char*>("gzip"), const_cast<char*>("-d"), const_cast<char*>("-f"),
                          const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "gzip", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  // Waiting comes before reading, as the output is complete only once gzip has exited. A child
  // killed by a signal counts as failed, like one with a nonzero exit code.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return folder.Read(name);
}

std::string AsString(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

TEST(Compressor, OneCallRoundTrip) {
  CRKCompressor c;
  const std::vector<BYTE> data = Compressible(100000);
  for (int level : {0, 1, 9}) {
    std::vector<BYTE> packed(data.size() + 1024);
    // The length goes in as the room available and comes back as the bytes written, so it is set
    // anew for each call.
    UINT packedLength = static_cast<UINT>(packed.size());
    ASSERT_EQ(c.CompressBuffer(data.data(), static_cast<UINT>(data.size()), packed.data(), packedLength, level),
              CRKCompressor::eSuccess);
    // At level 0 too the result must stay under 25000 bytes for 100000. Zlib's own level 0 stores
    // data unpacked and would exceed 100000, so 0 does not mean that here.
    EXPECT_LT(packedLength, data.size() / 4);
    EXPECT_EQ(packed[0], 0x78);  // the zlib format
    std::vector<BYTE> unpacked(data.size());
    UINT unpackedLength = static_cast<UINT>(unpacked.size());
    ASSERT_EQ(c.UnCompressBuffer(packed.data(), packedLength, unpacked.data(), unpackedLength),
              CRKCompressor::eSuccess);
    EXPECT_EQ(unpackedLength, data.size());
    EXPECT_EQ(unpacked, data);

    // A destination one byte short of the data.
    UINT shortLength = static_cast<UINT>(data.size() - 1);
    EXPECT_EQ(c.UnCompressBuffer(packed.data(), packedLength, unpacked.data(), shortLength),
              CRKCompressor::eBufferTooSmall);
  }
}

TEST(Compressor, OneCallFailures) {
  CRKCompressor c;
  const std::vector<BYTE> data = RandomBytes(100, 1);
  BYTE one[1];
  UINT oneLength = 1;
  EXPECT_EQ(c.CompressBuffer(data.data(), 100, one, oneLength, 0), CRKCompressor::eBufferTooSmall);

  const std::string notZlib = "these bytes are not zlib data";
  std::vector<BYTE> out(100);
  UINT outLength = 100;
  EXPECT_EQ(c.UnCompressBuffer(reinterpret_cast<const BYTE*>(notZlib.data()), static_cast<UINT>(notZlib.size()),
                               out.data(), outLength),
            CRKCompressor::eDataError);

  outLength = 100;
  std::vector<BYTE> packed(200);
  UINT packedLength = 200;
  // Level 42 lies outside zlib's range, and 200 bytes of room for 100 rule out a short buffer as
  // the cause of the failure.
  EXPECT_EQ(c.CompressBuffer(data.data(), 100, packed.data(), packedLength, 42), CRKCompressor::eError);
}

TEST(Compressor, GzipBlobsAreReadByGzip) {
  testsupport::TestFolder folder;
  CRKCompressor c;
  VXBlob blob;
  // The blob starts with content, so the checks below show that empty input clears it instead of
  // leaving the old bytes.
  blob.Create(3, reinterpret_cast<const BYTE*>("old"));
  EXPECT_EQ(c.CompressBufferGZIP(reinterpret_cast<const BYTE*>("x"), 0, &blob), CRKCompressor::eSuccess);
  EXPECT_EQ(blob.Size(), 0u);
  EXPECT_EQ(blob.Buffer(), nullptr);

  const std::string ten = "0123456789";
  ASSERT_EQ(c.CompressBufferGZIP(reinterpret_cast<const BYTE*>(ten.data()), 10, &blob), CRKCompressor::eSuccess);
  // A gzip file has a ten-byte header and an eight-byte trailer, hence at least 18 bytes. The
  // assertion also guards the indexing that follows.
  ASSERT_GE(blob.Size(), 18u);
  EXPECT_EQ(blob.Buffer()[0], 0x1F);
  EXPECT_EQ(blob.Buffer()[1], 0x8B);
  EXPECT_EQ(blob.Buffer()[2], 0x08);
  EXPECT_EQ(Gunzip(folder, "ten", blob), ten);

  // Incompressible data comes out larger than it went in; the space allowed suffices.
  const std::vector<BYTE> noise = RandomBytes(300000, 2);
  ASSERT_EQ(c.CompressBufferGZIP(noise.data(), static_cast<UINT>(noise.size()), &blob), CRKCompressor::eSuccess);
  EXPECT_GT(blob.Size(), noise.size());
  EXPECT_EQ(Gunzip(folder, "noise", blob), AsString(noise));
}

// Feeds the input in blocks and drains the output through a small buffer,
// as the callers' loop does.
std::vector<BYTE> CompressInBlocks(CRKCompressor& c, const std::vector<BYTE>& data, size_t block, size_t space) {
  std::vector<BYTE> out, buffer(space);
  // The end is tested inside the loop, so empty data still gets one pass with n = 0 and last set,
  // which closes the stream. With 200000 bytes in blocks of 30000 there are seven passes, the last
  // with 20000.
  for (size_t offset = 0;;) {
    const size_t n = std::min(block, data.size() - offset);
    const bool last = offset + n == data.size();
    const BYTE* input = data.data() + offset;
    UINT remaining = static_cast<UINT>(n);
    for (;;) {
      UINT produced = static_cast<UINT>(space);
      const BYTE* next = nullptr;
      // remaining gives the input length and receives what was not consumed; together with next it
      // lets the following call resume where this one stopped.
      const Result r = c.CompressNext(input, remaining, buffer.data(), produced, next, remaining, last);
      // Output is collected before the result is examined, because a call that answers eCallAgain
      // has delivered bytes as well.
      out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
      input = next;
      EXPECT_TRUE(r == CRKCompressor::eSuccess || r == CRKCompressor::eCallAgain) << r;
      if (r != CRKCompressor::eCallAgain) break;
    }
    // Success means the whole block was taken. The step by n below relies on it: leftover input
    // would be skipped.
    EXPECT_EQ(remaining, 0u);
    offset += n;
    if (last) break;
  }
  return out;
}

std::vector<BYTE> UnCompressInBlocks(CRKCompressor& c, const std::vector<BYTE>& packed, size_t block, size_t space,
                                     Result* failure = nullptr) {
  std::vector<BYTE> out, buffer(space);
  // Unlike the compressing loop, empty input makes no call at all here.
  for (size_t offset = 0; offset < packed.size();) {
    const size_t n = std::min(block, packed.size() - offset);
    const bool last = offset + n == packed.size();
    const BYTE* input = packed.data() + offset;
    UINT remaining = static_cast<UINT>(n);
    for (;;) {
      UINT produced = static_cast<UINT>(space);
      const BYTE* next = nullptr;
      const Result r = c.UnCompressNext(input, remaining, buffer.data(), produced, next, remaining, last);
      out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
      input = next;
      if (r != CRKCompressor::eSuccess && r != CRKCompressor::eCallAgain) {
        // Bytes produced before the failure are still returned. A caller that passes no failure
        // pointer notices the error only through the shorter output.
        if (failure) *failure = r;
        return out;
      }
      if (r != CRKCompressor::eCallAgain) break;
    }
    offset += n;
  }
  return out;
}

TEST(Compressor, BlockStreamsRoundTrip) {
  CRKCompressor c;
  const std::vector<BYTE> data = Compressible(1 << 20);
  ASSERT_EQ(c.CompressBegin(false), CRKCompressor::eSuccess);
  // 1048576 bytes in blocks of 65536 make 16 passes, and the 1000-byte buffer forces repeated
  // calls within them.
  const std::vector<BYTE> packed = CompressInBlocks(c, data, 65536, 1000);
  EXPECT_LT(packed.size(), data.size() / 4);

  // The one-call form reads what the block form wrote.
  std::vector<BYTE> whole(data.size());
  UINT wholeLength = static_cast<UINT>(whole.size());
  ASSERT_EQ(c.UnCompressBuffer(packed.data(), static_cast<UINT>(packed.size()), whole.data(), wholeLength),
            CRKCompressor::eSuccess);
  EXPECT_EQ(whole, data);

  // Decompression in blocks with an output space large enough for each block's data.
  ASSERT_EQ(c.UnCompressBegin(), CRKCompressor::eSuccess);
  const std::vector<BYTE> unpacked = UnCompressInBlocks(c, packed, 4096, 1 << 20);
  EXPECT_EQ(unpacked, data);
}

TEST(Compressor, GzipBlockStreamIsReadByGzip) {
  testsupport::TestFolder folder;
  CRKCompressor c;
  const std::vector<BYTE> data = RandomBytes(200000, 3);
  ASSERT_EQ(c.CompressBegin(true), CRKCompressor::eSuccess);
  const std::vector<BYTE> packed = CompressInBlocks(c, data, 30000, 4096);
  VXBlob blob;
  blob.Create(static_cast<UINT>(packed.size()), packed.data());
  EXPECT_EQ(Gunzip(folder, "blocks", blob), AsString(data));

  // After the last block the compressor is idle; the next stream keeps the gzip format.
  const std::vector<BYTE> again = CompressInBlocks(c, data, 200000, 300000);
  ASSERT_GE(again.size(), 3u);
  EXPECT_EQ(again[0], 0x1F);
  EXPECT_EQ(again[1], 0x8B);
  // Decompression reads the zlib format only.
  Result failure = CRKCompressor::eSuccess;
  ASSERT_EQ(c.UnCompressBegin(), CRKCompressor::eSuccess);
  UnCompressInBlocks(c, again, 1000, 1000, &failure);
  // Bytes that are not zlib data give eError from UnCompressNext, whereas UnCompressBuffer answers
  // eDataError for them.
  EXPECT_EQ(failure, CRKCompressor::eError);
}

TEST(Compressor, FilledOutputAsksToCallAgain) {
  CRKCompressor c;
  const std::vector<BYTE> data = RandomBytes(5000, 4);
  ASSERT_EQ(c.CompressBegin(false), CRKCompressor::eSuccess);
  BYTE one[1];
  UINT produced = 1;
  const BYTE* next = nullptr;
  UINT remaining = 0;
  // The stream's header alone fills a single byte of space.
  ASSERT_EQ(c.CompressNext(data.data(), 5000, one, produced, next, remaining, false), CRKCompressor::eCallAgain);
  EXPECT_EQ(produced, 1u);
  // The byte already delivered belongs to the stream and must come first, or the rest could not be
  // expanded.
  std::vector<BYTE> packed{one[0]};
  std::vector<BYTE> buffer(10000);
  Result r;
  do {
    produced = static_cast<UINT>(buffer.size());
    // The last flag may be raised in the middle of a block: the first call passed false for these
    // same 5000 bytes.
    r = c.CompressNext(next, remaining, buffer.data(), produced, next, remaining, true);
    packed.insert(packed.end(), buffer.begin(), buffer.begin() + produced);
  } while (r == CRKCompressor::eCallAgain);
  ASSERT_EQ(r, CRKCompressor::eSuccess);
  std::vector<BYTE> unpacked(data.size());
  UINT length = static_cast<UINT>(unpacked.size());
  ASSERT_EQ(c.UnCompressBuffer(packed.data(), static_cast<UINT>(packed.size()), unpacked.data(), length),
            CRKCompressor::eSuccess);
  EXPECT_EQ(unpacked, data);
}

TEST(Compressor, LastBlockDrainsTheWholeStream) {
  CRKCompressor c;
  const std::vector<BYTE> data(100000, 'a');
  std::vector<BYTE> packed(1000);
  UINT packedLength = 1000;
  ASSERT_EQ(c.CompressBuffer(data.data(), 100000, packed.data(), packedLength, 0), CRKCompressor::eSuccess);

  // One byte short of the data: the stream must not end with that byte inside it.
  std::vector<BYTE> out(data.size() - 1);
  UINT produced = static_cast<UINT>(out.size());
  const BYTE* next = nullptr;
  UINT remaining = 0;
  // No UnCompressBegin is needed: the call opens a stream itself when none is running. It fills
  // all 99999 bytes and must answer eCallAgain, since one 'a' is still to come.
  ASSERT_EQ(c.UnCompressNext(packed.data(), packedLength, out.data(), produced, next, remaining, true),
            CRKCompressor::eCallAgain);
  EXPECT_EQ(produced, out.size());
  BYTE rest[16];
  UINT restLength = sizeof rest;
  // This call has to work even if the first one consumed all the packed input, because the missing
  // byte may be held inside the stream.
  ASSERT_EQ(c.UnCompressNext(next, remaining, rest, restLength, next, remaining, true), CRKCompressor::eSuccess);
  EXPECT_EQ(restLength, 1u);
  EXPECT_EQ(rest[0], 'a');

  // Data cut short of the end of its stream is not a success.
  std::vector<BYTE> all(data.size() + 10);
  produced = static_cast<UINT>(all.size());
  // The ten spare bytes of output rule out lack of space. Zlib data ends in a four-byte checksum,
  // so cutting five bytes removes that and one byte of the packed data.
  EXPECT_EQ(c.UnCompressNext(packed.data(), packedLength - 5, all.data(), produced, next, remaining, true),
            CRKCompressor::eDataError);
}

TEST(Compressor, DecompressionStreamFailures) {
  BYTE out[64];
  UINT produced = sizeof out;
  const BYTE* next = nullptr;
  UINT remaining = 0;
  {
    CRKCompressor c;  // a fresh stream without input makes no progress
    EXPECT_EQ(c.UnCompressNext(nullptr, 0, out, produced, next, remaining, false), CRKCompressor::eDataError);
  }
  {
    CRKCompressor c;
    const std::string junk = "not zlib data at all";
    produced = sizeof out;
    EXPECT_EQ(c.UnCompressNext(reinterpret_cast<const BYTE*>(junk.data()), static_cast<UINT>(junk.size()), out,
                               produced, next, remaining, true),
              CRKCompressor::eError);
    // The stream ended with the last block: the next call starts afresh.
    produced = sizeof out;
    // eDataError is what a fresh stream without input answers in the block above, so the same
    // result here shows the restart.
    EXPECT_EQ(c.UnCompressNext(nullptr, 0, out, produced, next, remaining, false), CRKCompressor::eDataError);
  }
  {
    // A stream of one kind is not driven by the other kind's calls.
    CRKCompressor c;
    ASSERT_EQ(c.UnCompressBegin(), CRKCompressor::eSuccess);
    produced = sizeof out;
    EXPECT_EQ(c.CompressNext(reinterpret_cast<const BYTE*>("abc"), 3, out, produced, next, remaining, true),
              CRKCompressor::eError);
    // Beginning a stream of the other kind succeeds although the decompression stream was never
    // finished.
    ASSERT_EQ(c.CompressBegin(false), CRKCompressor::eSuccess);
    produced = sizeof out;
    EXPECT_EQ(c.UnCompressNext(reinterpret_cast<const BYTE*>("abc"), 3, out, produced, next, remaining, true),
              CRKCompressor::eError);
  }
}

}  // namespace
