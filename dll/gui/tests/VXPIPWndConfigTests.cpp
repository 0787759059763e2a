// The image window's configuration record: its defaults, a round trip
// through a memory stream, the stored bytes' start and a record written
// with another version word, a damaged record read within the setters'
// ranges, a stream cut short under Store, and the default text overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/RKMemFile.h"
#include "gui/VXPIPWnd.h"
#include "win32/TextConv.h"

namespace {

typedef VXPIPWnd::SConfig PIPWndConfig;

std::vector<BYTE> PIPWndConfigBytes(CRKMemFile& file) {
  const LONGLONG size = file.GetFileSize();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Seek(0, CRKFile::eSeekBegin);
  if (size) file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

// A record with every field away from its default.
PIPWndConfig PIPWndConfigChanged() {
  PIPWndConfig c;
  c.navigatorPosition = VXPIPWnd::TopLeft;
  c.histogramPosition = VXPIPWnd::NoPosition;
  c.alphaBackground = false;
  c.backgroundColor = COLORREF(0x123456);
  c.cropShadeColor = COLORREF(0x00FF00);
  c.cropShadeAlpha = 7;
  c.reserved1 = -9;
  c.previewFirst = false;
  c.useLowResImage = false;
  c.reserved2 = true;
  c.loaderSize = CSize(64, 48);
  c.transition = 0;
  c.reserved3 = 0xDEADBEEF;
  c.tool = VXPIPWnd::ToolColorPicker;
  c.linkedWindows = true;
  c.showLoupe = true;
  c.loupeShape = 2;
  c.loupeSize = 450;
  c.loupeScale = 2.5;
  c.textOverlayExpr = CString(u"{Image.Name} \u00e9");
  c.showTextOverlay = true;
  c.textOverlayMargins = CRect(1, 2, 3, 4);
  c.textOverlayColor = COLORREF(0x010203);
  c.textOverlayBackColor = COLORREF(0x040506);
  c.textOverlayBackAlpha = 9;
  c.textOverlayAlpha = 10;
  c.colorManagement = true;
  c.loaderOption1 = true;
  c.loaderOption2 = true;
  c.showGrid = true;
  c.gridSize = CSize(25, 30);
  c.gridColor = COLORREF(0x0A0B0C);
  c.showClipping = true;
  c.grayscale = true;
  c.autoEnhance = true;
  c.sharpen = true;
  c.sharpenStrength = 7;
  return c;
}

// The stored form written field by field, as the stream's own encodings.
class PIPWndConfigBlob {
 public:
  template <typename T>
  PIPWndConfigBlob& operator<<(T value) {
    BYTE raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
    return *this;
  }
  std::vector<BYTE> bytes;
};

// A memory stream that takes only so many bytes and then fails as a full
// disk does.
class PIPWndShortFile : public CRKMemFile {
 public:
  explicit PIPWndShortFile(UINT limit) : m_limit(limit) { Create(u"", false, 4096, 1024); }
  UINT Write(const void* data, UINT bytes) override {
    if (m_written + bytes > m_limit) throw std::runtime_error("stream full");
    m_written += bytes;
    return CRKMemFile::Write(data, bytes);
  }
  UINT Written() const { return m_written; }

 private:
  UINT m_limit;
  UINT m_written = 0;
};

TEST(GUIPIPWndConfig, DefaultsAndReset) {
  const PIPWndConfig fresh;
  EXPECT_EQ(fresh.navigatorPosition, 4);
  EXPECT_EQ(fresh.histogramPosition, 3);
  EXPECT_TRUE(fresh.alphaBackground);
  EXPECT_EQ(fresh.backgroundColor, COLORREF(0x303030));
  EXPECT_EQ(fresh.cropShadeColor, COLORREF(0x0000FF));
  EXPECT_EQ(fresh.cropShadeAlpha, 128);
  EXPECT_TRUE(fresh.previewFirst);
  EXPECT_TRUE(fresh.useLowResImage);
  EXPECT_EQ(fresh.loaderSize, CSize(40, 40));
  EXPECT_EQ(fresh.transition, 1);
  EXPECT_EQ(fresh.tool, VXPIPWnd::ToolPan);
  EXPECT_EQ(fresh.loupeShape, 1);
  EXPECT_EQ(fresh.loupeSize, 300);
  EXPECT_EQ(fresh.loupeScale, 1.0);
  EXPECT_TRUE(fresh.textOverlayExpr.IsEmpty());
  EXPECT_EQ(fresh.textOverlayMargins, CRect(0, 0, 0, 0));
  EXPECT_EQ(fresh.textOverlayColor, COLORREF(0xFFFFFF));
  EXPECT_EQ(fresh.textOverlayBackAlpha, 64);
  EXPECT_EQ(fresh.textOverlayAlpha, 128);
  EXPECT_EQ(fresh.gridSize, CSize(100, 100));
  EXPECT_EQ(fresh.gridColor, COLORREF(0xC080C0));
  EXPECT_EQ(fresh.sharpenStrength, 4);
  EXPECT_FALSE(fresh.linkedWindows || fresh.showLoupe || fresh.showTextOverlay || fresh.colorManagement ||
               fresh.loaderOption1 || fresh.loaderOption2 || fresh.showGrid || fresh.showClipping ||
               fresh.grayscale || fresh.autoEnhance || fresh.sharpen || fresh.reserved2);
  PIPWndConfig changed = PIPWndConfigChanged();
  ASSERT_FALSE(changed == fresh);
  changed.Reset();
  EXPECT_TRUE(changed == fresh);
  // Copies keep every field.
  const PIPWndConfig source = PIPWndConfigChanged();
  PIPWndConfig copy(source);
  EXPECT_TRUE(copy == source);
  PIPWndConfig assigned;
  assigned = source;
  EXPECT_TRUE(assigned == source);
}

TEST(GUIPIPWndConfig, StoredRecordReadsBackWithAnyVersionWord) {
  const PIPWndConfig written = PIPWndConfigChanged();
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  ASSERT_TRUE(written.Store(&file));
  std::vector<BYTE> bytes = PIPWndConfigBytes(file);
  // The version word 1, then the first field (the navigator as 32 bits).
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 6), std::vector<BYTE>({1, 0, 1, 0, 0, 0}));
  for (WORD version : {WORD(1), WORD(0), WORD(7), WORD(0xFFFF)}) {
    bytes[0] = static_cast<BYTE>(version & 0xFF);
    bytes[1] = static_cast<BYTE>(version >> 8);
    CRKMemFile in;
    in.Create(u"", false, 4096, 1024);
    in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Seek(0, CRKFile::eSeekBegin);
    PIPWndConfig read;
    EXPECT_TRUE(read.Load(&in)) << version;
    EXPECT_TRUE(read == written) << version;
    EXPECT_EQ(in.GetFileSize(), static_cast<LONGLONG>(bytes.size()));
  }
}

// A record as a damaged settings blob could hold it, every field given.
std::vector<BYTE> PIPWndDamagedBlob(int navigator, int transition, int tool, int loupeSize, double loupeScale,
                                    CSize grid) {
  PIPWndConfigBlob b;
  b << WORD(1) << navigator << int(3) << BYTE(1) << DWORD(0x303030) << DWORD(0xFF) << BYTE(128) << int(0)
    << BYTE(1) << BYTE(1) << BYTE(0) << int(40) << int(40) << transition << DWORD(0) << tool << BYTE(0) << BYTE(0)
    << int(1) << loupeSize << loupeScale;
  // The empty expression in the stream's string form.
  CRKMemFile text;
  text.Create(u"", false, 4096, 1024);
  text << CString();
  for (BYTE byte : PIPWndConfigBytes(text)) b << byte;
  b << BYTE(0) << int(0) << int(0) << int(0) << int(0) << DWORD(0xFFFFFF) << DWORD(0) << BYTE(64) << BYTE(128)
    << BYTE(0) << BYTE(0) << BYTE(0) << BYTE(1) << int(grid.cx) << int(grid.cy) << DWORD(0xC080C0) << BYTE(0)
    << BYTE(0) << BYTE(0) << BYTE(0) << int(4);
  return b.bytes;
}

TEST(GUIPIPWndConfig, DamagedRecordReadsWithinTheRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int navigator, transition, tool, loupeSize;
    double loupeScale;
    CSize grid;
    int wantNavigator, wantTransition, wantTool, wantLoupeSize;
    double wantLoupeScale;
    CSize wantGrid;
  } cases[] = {
      {4, 1, 9, 0, 0.0, CSize(-5, -5), 4, 1, 1, 100, 1.0, CSize(1, 1)},
      {5, 2, 0, 1000000000, 9.0, CSize(0, 7), 4, 1, 1, 800, 5.0, CSize(1, 7)},
      {-1, -1, -3, -20, -2.0, CSize(3, 0), 4, 1, 1, 100, 1.0, CSize(3, 1)},
      {0, 0, 3, 100, nan, CSize(1, 1), 0, 0, 3, 100, 1.0, CSize(1, 1)},
      {1, 1, 4, 800, 5.0, CSize(250, 80), 1, 1, 4, 800, 5.0, CSize(250, 80)},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> bytes =
        PIPWndDamagedBlob(c.navigator, c.transition, c.tool, c.loupeSize, c.loupeScale, c.grid);
    CRKMemFile in;
    in.Create(u"", false, 4096, 1024);
    in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Seek(0, CRKFile::eSeekBegin);
    PIPWndConfig read;
    ASSERT_TRUE(read.Load(&in));
    const std::vector<int> got = {read.navigatorPosition, read.transition, read.tool, read.loupeSize};
    EXPECT_EQ(got, std::vector<int>({c.wantNavigator, c.wantTransition, c.wantTool, c.wantLoupeSize}))
        << c.navigator << " " << c.transition << " " << c.tool << " " << c.loupeSize;
    EXPECT_EQ(read.loupeScale, c.wantLoupeScale);
    EXPECT_EQ(read.gridSize, c.wantGrid);
    EXPECT_EQ(read.histogramPosition, 3);
    EXPECT_EQ(read.sharpenStrength, 4);
  }
}

TEST(GUIPIPWndConfig, StreamsThatEndOrFailMidwayAnswerFalse) {
  const PIPWndConfig written = PIPWndConfigChanged();
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  ASSERT_TRUE(written.Store(&file));
  const std::vector<BYTE> bytes = PIPWndConfigBytes(file);
  // Cut short after the version word and the first two fields: those two
  // are taken, the rest stays.
  {
    CRKMemFile in;
    in.Create(u"", false, 4096, 1024);
    in.Write(bytes.data(), 2 + 4 + 4 + 1);
    in.Seek(0, CRKFile::eSeekBegin);
    PIPWndConfig read;
    EXPECT_FALSE(read.Load(&in));
    EXPECT_EQ(read.navigatorPosition, VXPIPWnd::TopLeft);
    EXPECT_EQ(read.histogramPosition, VXPIPWnd::NoPosition);
    EXPECT_EQ(read.backgroundColor, COLORREF(0x303030));
  }
  // A stream without even its version word raises its error to the caller.
  {
    CRKMemFile empty;
    empty.Create(u"", false, 4096, 1024);
    PIPWndConfig read;
    EXPECT_ANY_THROW(read.Load(&empty));
  }
  // Writing: a stream that fails anywhere after the version word, up to
  // the last write of the record.
  PIPWndShortFile roomy(static_cast<UINT>(bytes.size()));
  ASSERT_TRUE(written.Store(&roomy));
  for (UINT limit : {UINT(2), UINT(10), roomy.Written() - 1}) {
    PIPWndShortFile out(limit);
    EXPECT_FALSE(written.Store(&out)) << limit;
  }
}

TEST(GUIPIPWndConfig, DefaultTextOverlayNamesTheExifProperties) {
  const std::string html = plat::ToUtf8(PIPWndConfig::GetDefaultTextOverlayExpression().view());
  EXPECT_EQ(html.find('\n'), std::string::npos);
  EXPECT_EQ(html.rfind("<body><table align=\"left\" border=\"0\" cellpadding=\"2\" cellspacing=\"2\">", 0), 0u);
  const std::string ns = "Image.XMP.http://ns.adobe.com/exif/1.0/";
  const std::string rows[] = {
      "<tr><td><b>Created</b></td><td>{" + ns + "exif:DateTimeOriginal}</td></tr>",
      "<tr><td><b>Shutter Speed</b></td><td>{^" + ns + "exif:ExposureTime} at {^" + ns +
          "exif:ISOSpeedRatings[1]} ISO</td></tr>",
      "<tr><td><b>F Stops</b></td><td>{^" + ns + "exif:FNumber}</td></tr>",
      "<tr><td><b>Focal Length</b></td><td>{^" + ns + "exif:FocalLength}</td></tr>",
  };
  size_t at = 0;
  for (const std::string& row : rows) {
    const size_t found = html.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + row.size();
  }
  EXPECT_EQ(html.substr(at), "</table></body>");
}

}  // namespace
