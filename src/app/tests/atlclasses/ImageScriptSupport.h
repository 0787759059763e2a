#pragma once
// What the image object's tests share: an application lent an engine
// whose plug-in manager loads JPEG, PNG and TIFF files through the image
// plug-in, new image objects, and readers of the facts of written picture
// files (their format, depth, compression and interlacing) from their own
// bytes, exiftool and vipsheader; the gradient the processing tests work on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/ImageScript.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace imagescripttest {

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG") + vxpimgrtest::Format("PNG", 2, "", ".PNG") +
                        vxpimgrtest::Format("TIFF", 3, "", ".TIF .TIFF"));
    m_plugIns.Copy("vxpiimgdef5E.rkpi");
    ASSERT_TRUE(m_manager.Startup(&m_plugIns.log, m_plugIns.Win(), nullptr));
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"orvida.log"), 50));
    m_engine = std::make_unique<CRKEngine5>(m_app.GetLog(), &m_manager, nullptr);
    m_app.LendEngineForTesting(m_engine.get());
  }
  void TearDown() override {
    m_app.LendEngineForTesting(nullptr);
    m_manager.Shutdown();
  }

  // A new image object, one reference held.
  static _com_ptr_t<IRKImage> NewImage() {
    _com_ptr_t<IRKImage> image;
    image.Attach(RKNewScriptObject<CImageScript>());
    return image;
  }
  static CImageScript& Object(IRKImage* image) { return *static_cast<CImageScript*>(image); }
  // A new object of the size filled with the colour.
  static _com_ptr_t<IRKImage> Filled(ULONG width, ULONG height, COLORREF color) {
    _com_ptr_t<IRKImage> image = NewImage();
    EXPECT_EQ(image->Create(width, height, color), S_OK);
    return image;
  }
  static std::pair<ULONG, ULONG> SizeOf(IRKImage* image) {
    ULONG width = 0, height = 0;
    EXPECT_EQ(image->get_Width(&width), S_OK);
    EXPECT_EQ(image->get_Height(&height), S_OK);
    return {width, height};
  }
  static ULONG PixelOf(IRKImage* image, ULONG x, ULONG y) {
    ULONG color = 0xDEADBEEF;
    EXPECT_EQ(image->GetPixel(x, y, &color), S_OK);
    return color;
  }
  // The text the last member left as its error information ("" without).
  static std::string ErrorText() {
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    return error.present ? plat::ToUtf8(error.description) : std::string();
  }
  std::string AppLog() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("orvida.log"));
  }

  testsupport::TestFolder m_folder;
  CRegisteredLibraryForTesting m_library{m_folder.Posix("classes.reg")};
  vxpimgrtest::PlugInFolder m_plugIns;
  vxpimgrtest::TestManager m_manager;
  COrvidaApp m_app;
  std::unique_ptr<CRKEngine5> m_engine;
};

inline uint32_t Big16(const std::string& b, size_t at) {
  return at + 2 <= b.size() ? (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]) : 0;
}
inline uint32_t Little16(const std::string& b, size_t at) {
  return at + 2 <= b.size() ? uint8_t(b[at]) | (uint32_t(uint8_t(b[at + 1])) << 8) : 0;
}
inline uint32_t Byte(const std::string& b, size_t at) { return at < b.size() ? uint8_t(b[at]) : 0; }

// exiftool's short tag names and values of the file.
inline std::map<std::string, std::string> ExifFacts(const std::string& file, const std::vector<std::string>& tags) {
  std::vector<std::string> arguments{"exiftool", "-s", "-s"};
  for (const std::string& tag : tags) arguments.push_back("-" + tag);
  arguments.push_back(file);
  std::map<std::string, std::string> facts;
  std::istringstream lines(testsupport::ToolOutput(arguments));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) facts[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return facts;
}

// The JPEG's frame kind and components, and the first value of its first
// quantisation table (which the quality sets).
inline std::string JpegFacts(const std::string& b, uint32_t* firstQuantum = nullptr) {
  std::string kind = "no frame";
  uint32_t components = 0;
  for (size_t at = 2; at + 4 <= b.size() && Byte(b, at) == 0xFF;) {
    const uint32_t marker = Byte(b, at + 1), length = Big16(b, at + 2);
    // A segment may hold several tables: the luminance one is table 0.
    for (size_t table = at + 4; marker == 0xDB && firstQuantum != nullptr && table < at + 2 + length;) {
      const bool wide = (Byte(b, table) >> 4) != 0;
      if ((Byte(b, table) & 0x0F) == 0) *firstQuantum = wide ? Big16(b, table + 1) : Byte(b, table + 1);
      table += 1 + (wide ? 128 : 64);
    }
    if (marker == 0xC0 || marker == 0xC2) {
      kind = marker == 0xC0 ? "baseline" : "progressive";
      components = Byte(b, at + 9);
      break;
    }
    at += 2 + length;
  }
  return "JPEG " + kind + " " + std::to_string(components);
}

inline std::string GifFacts(const std::string& b) {
  size_t at = 13;
  if (Byte(b, 10) & 0x80) at += 3u << ((Byte(b, 10) & 7) + 1);
  while (at < b.size() && Byte(b, at) == 0x21) {
    at += 2;
    while (at < b.size() && Byte(b, at) != 0) at += Byte(b, at) + 1;
    ++at;
  }
  if (Byte(b, at) != 0x2C) return "GIF without image";
  return b.substr(0, 6) + ((Byte(b, at + 9) & 0x40) ? " interlaced" : "");
}

// What the file is, from its own bytes and exiftool: the format by its
// magic bytes, then depth, compression and interlacing as the format keeps them.
inline std::string PictureFacts(const std::string& file) {
  const std::string b = testsupport::FileBytes(file);
  if (b.compare(0, 3, "\xFF\xD8\xFF") == 0) {
    const auto exif = ExifFacts(file, {"YCbCrSubSampling"});
    return JpegFacts(b) + (exif.count("YCbCrSubSampling") ? " " + exif.at("YCbCrSubSampling") : "");
  }
  if (b.compare(0, 4, std::string("II*\0", 4)) == 0 || b.compare(0, 4, std::string("MM\0*", 4)) == 0) {
    auto exif = ExifFacts(file, {"Compression", "BitsPerSample", "PhotometricInterpretation"});
    return "TIFF " + exif["Compression"] + " " + exif["BitsPerSample"] + " " + exif["PhotometricInterpretation"];
  }
  if (b.compare(0, 6, "GIF89a") == 0 || b.compare(0, 6, "GIF87a") == 0) return GifFacts(b);
  if (b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
    return "PNG depth " + std::to_string(Byte(b, 24)) + " type " + std::to_string(Byte(b, 25)) +
           (Byte(b, 28) ? " interlaced" : "");
  if (b.compare(0, 4, "8BPS") == 0)
    return "PSD channels " + std::to_string(Big16(b, 12)) + " depth " + std::to_string(Big16(b, 22)) + " mode " +
           std::to_string(Big16(b, 24));
  if (b.compare(0, 2, "BM") == 0) return "BMP " + std::to_string(Little16(b, 28));
  if (b.compare(0, 12, std::string("\0\0\0\x0CjP  \r\n\x87\n", 12)) == 0) return "JP2";
  // TGA has no magic of its own: its header's colour-map flag and image type.
  if (Byte(b, 1) <= 1 && (Byte(b, 2) == 1 || Byte(b, 2) == 2 || Byte(b, 2) == 9 || Byte(b, 2) == 10))
    return "TGA type " + std::to_string(Byte(b, 2)) + " depth " + std::to_string(Byte(b, 16));
  return "unknown";
}

// The 64 x 64 gradient the colour tests work on: red across, green down,
// blue along the diagonal, every value a different one of its channel.
inline void MakeGradient(VXPIP& picture, int width = 64, int height = 64) {
  std::vector<BYTE> samples;
  samples.reserve(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      samples.push_back(BYTE(x * 255 / std::max(width - 1, 1)));
      samples.push_back(BYTE(y * 255 / std::max(height - 1, 1)));
      samples.push_back(BYTE((x + y) * 255 / std::max(width + height - 2, 1)));
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  ASSERT_TRUE(picture.SetImage16(blob, width, height, 24));
}

// The picture's samples as the layer stores them, and its mask ("" without one).
inline std::string SamplesOf(const VXPIP& picture) {
  VXBlob samples;
  if (!picture.GetImage16(samples)) return "no picture";
  return std::string(reinterpret_cast<const char*>(samples.Buffer()), samples.Size());
}
inline std::string MaskOf(const VXPIP& picture) {
  VXBlob mask;
  if (!picture.GetAlphaMask(mask)) return "";
  return std::string(reinterpret_cast<const char*>(mask.Buffer()), mask.Size());
}

// The size vipsheader reads ("64x48").
inline std::string VipsSize(const std::string& file) {
  auto field = [&](const char* name) {
    std::string text = testsupport::ToolOutput({"vipsheader", "-f", name, file});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  return field("width") + "x" + field("height");
}

}  // namespace imagescripttest
