#include "win32/GzipWhole.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZipTestNoise.h"

namespace {

// Read back with zlib's own gzip reader, a reader other than the packer.
std::optional<std::string> GzipWholeRead(const std::string& packed) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  std::string out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    char buffer[16384];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // Nothing may follow the member.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? std::optional<std::string>(out) : std::nullopt;
}

std::string GzipWholeRecords(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i)
    out += "{\"id\":" + std::to_string(i) + ",\"name\":\"IMG_" + std::to_string(10000 + i) + ".JPG\",\"size\":" +
           std::to_string(1000003 * i % 7000000) + "},";
  out += "]";
  return out;
}

TEST(GzipWhole, EveryLevelGivesOneMemberThatGzipReadersUnpack) {
  const struct {
    const char* what;
    std::string data;
  } inputs[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"records", GzipWholeRecords(5000)},
      {"noise, which grows", ziptest::Noise(300000, 3)},
  };
  // 0 is the default; levels past the highest are held to it.
  for (const int level : {0, 1, 6, 9, 12, 40}) {
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(input.what) + " at level " + std::to_string(level));
      std::string packed = "left over";
      ASSERT_TRUE(plat::zip::GzipWhole(input.data.data(), input.data.size(), level, packed));
      ASSERT_GE(packed.size(), 18u);
      EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
      EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8B);
      EXPECT_EQ(GzipWholeRead(packed), input.data);
    }
  }
  // The records shrink several times even at the fastest level.
  const std::string records = GzipWholeRecords(5000);
  std::string packed;
  ASSERT_TRUE(plat::zip::GzipWhole(records.data(), records.size(), 1, packed));
  EXPECT_LT(packed.size() * 4, records.size());
}

// Each thread packs with compressors of its own.
TEST(GzipWholeThreads, PackAtOnce) {
  constexpr int kThreads = 4;
  std::vector<std::string> inputs, packed(kThreads);
  for (int t = 0; t < kThreads; ++t) inputs.push_back(GzipWholeRecords(2000 + 500 * t) + ziptest::Noise(1000, t));
  // One byte a thread: the bits of a vector<bool> share words, and the threads would race on them.
  std::vector<char> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      bool all = true;
      for (int round = 0; round < 50; ++round)
        all = plat::zip::GzipWhole(inputs[t].data(), inputs[t].size(), 1 + round % 3, packed[t]) && all;
      ok[t] = all;
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]) << t;
    EXPECT_EQ(GzipWholeRead(packed[t]), inputs[t]) << t;
  }
}

}  // namespace
