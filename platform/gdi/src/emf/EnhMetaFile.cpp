// Enhanced metafiles: checked whole when opened, then played with this
// layer's own drawing calls (see gdi/EnhMetaFile.h).
#include "gdi/EnhMetaFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win32/Paths.h"
#include "win32/WinError.h"

struct HENHMETAFILE__ {
  std::vector<BYTE> bytes;
  ENHMETAHEADER header{};
};

namespace {

constexpr size_t kEmfHeaderSize = 88;
constexpr size_t kEmfLogFontSize = 92;
constexpr DWORD kEmfStockBit = 0x80000000u;
// Nothing of a print overlay comes near this; more is a damaged file.
constexpr size_t kEmfMaxBytes = size_t(256) << 20;

std::mutex g_emfLock;
std::set<HENHMETAFILE> g_emfOpen;

DWORD EmfU32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
COLORREF EmfColor(const BYTE* p) { return static_cast<COLORREF>(EmfU32(p) & 0x00FFFFFF); }
LONG EmfI32(const BYTE* p) { return static_cast<LONG>(EmfU32(p)); }
SHORT EmfI16(const BYTE* p) {
  SHORT v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

// The bytes a record of the kind needs at least, with its counts; 0 for a
// kind that is passed over.
bool EmfRecordHolds(DWORD type, const BYTE* record, size_t size) {
  auto atLeast = [&](size_t n) { return size >= n; };
  switch (type) {
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
      if (!atLeast(28)) return false;
      const size_t count = EmfU32(record + 24);
      const size_t point = (type == EMR_POLYGON || type == EMR_POLYLINE) ? 8 : 4;
      return count <= (size - 28) / point;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: return atLeast(24);
    case EMR_CREATEPEN: return atLeast(28);
    case EMR_CREATEBRUSHINDIRECT: return atLeast(24);
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETBKMODE:
    case EMR_SETTEXTCOLOR:
    case EMR_RESTOREDC: return atLeast(12);
    case EMR_EXTCREATEFONTINDIRECTW: return atLeast(12 + kEmfLogFontSize);
    case EMR_EXTTEXTOUTW: {
      if (!atLeast(76)) return false;
      const size_t chars = EmfU32(record + 44), offset = EmfU32(record + 48);
      return offset <= size && chars <= (size - offset) / 2;
    }
    default: return true;
  }
}

// The whole file checked: header, every record inside the bytes, the
// counts, the end record last.
HENHMETAFILE EmfOpen(std::vector<BYTE> bytes) {
  if (bytes.size() < kEmfHeaderSize || bytes.size() > kEmfMaxBytes || bytes.size() % 4 != 0) return nullptr;
  const BYTE* data = bytes.data();
  ENHMETAHEADER header{};
  header.iType = EmfU32(data);
  header.nSize = EmfU32(data + 4);
  header.rclBounds = {EmfI32(data + 8), EmfI32(data + 12), EmfI32(data + 16), EmfI32(data + 20)};
  header.rclFrame = {EmfI32(data + 24), EmfI32(data + 28), EmfI32(data + 32), EmfI32(data + 36)};
  header.dSignature = EmfU32(data + 40);
  header.nVersion = EmfU32(data + 44);
  header.nBytes = EmfU32(data + 48);
  header.nRecords = EmfU32(data + 52);
  header.nHandles = static_cast<WORD>(EmfU32(data + 56) & 0xFFFF);
  header.nDescription = EmfU32(data + 60);
  header.offDescription = EmfU32(data + 64);
  header.nPalEntries = EmfU32(data + 68);
  header.szlDevice = {EmfI32(data + 72), EmfI32(data + 76)};
  header.szlMillimeters = {EmfI32(data + 80), EmfI32(data + 84)};
  if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nSize < kEmfHeaderSize ||
      header.nBytes != bytes.size() || header.nHandles == 0)
    return nullptr;
  size_t at = 0;
  DWORD records = 0, last = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return nullptr;
    const DWORD type = EmfU32(data + at);
    const size_t size = EmfU32(data + at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return nullptr;
    if ((at == 0) != (type == EMR_HEADER)) return nullptr;
    if (!EmfRecordHolds(type, data + at, size)) return nullptr;
    ++records;
    last = type;
    at += size;
    if (type == EMR_EOF) break;
  }
  if (last != EMR_EOF || at != bytes.size() || records != header.nRecords) return nullptr;
  auto* file = new HENHMETAFILE__{std::move(bytes), header};
  std::lock_guard guard(g_emfLock);
  g_emfOpen.insert(file);
  return file;
}

bool EmfIsOpen(HENHMETAFILE file) {
  std::lock_guard guard(g_emfLock);
  return file && g_emfOpen.count(file) != 0;
}

// What a play selected and made, put back and deleted at its end.
struct EmfPlayer {
  HDC dc;
  double sx, sy, ox, oy;  // picture units to the DC
  std::vector<HGDIOBJ> objects;
  struct State {
    HGDIOBJ pen, brush, font;
    COLORREF text;
    int bkMode;
  };
  std::vector<State> saved;

  LONG X(double x) const { return static_cast<LONG>(std::lround(ox + x * sx)); }
  LONG Y(double y) const { return static_cast<LONG>(std::lround(oy + y * sy)); }
  State Current() const {
    return {::SelectObject(dc, ::GetStockObject(NULL_PEN)), ::SelectObject(dc, ::GetStockObject(NULL_BRUSH)),
            ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT)), ::GetTextColor(dc), ::GetBkMode(dc)};
  }
  void Apply(const State& s) const {
    ::SelectObject(dc, s.pen);
    ::SelectObject(dc, s.brush);
    ::SelectObject(dc, s.font);
    ::SetTextColor(dc, s.text);
    ::SetBkMode(dc, s.bkMode);
  }
  void Store(DWORD index, HGDIOBJ object) {
    if (!object) return;
    if (index == 0 || index >= objects.size()) {
      ::DeleteObject(object);
      return;
    }
    if (objects[index]) ::DeleteObject(objects[index]);
    objects[index] = object;
  }
  void Points(const BYTE* record, bool wide, std::vector<POINT>& out) const {
    const size_t count = EmfU32(record + 24);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const BYTE* p = record + 28 + i * (wide ? 8 : 4);
      const double x = wide ? EmfI32(p) : EmfI16(p), y = wide ? EmfI32(p + 4) : EmfI16(p + 2);
      out[i] = {X(x), Y(y)};
    }
  }
  void Play(DWORD type, const BYTE* r) {
    switch (type) {
      case EMR_POLYGON:
      case EMR_POLYLINE:
      case EMR_POLYGON16:
      case EMR_POLYLINE16: {
        std::vector<POINT> points;
        Points(r, type == EMR_POLYGON || type == EMR_POLYLINE, points);
        if (points.size() < 2) break;
        if (type == EMR_POLYGON || type == EMR_POLYGON16)
          ::Polygon(dc, points.data(), static_cast<int>(points.size()));
        else
          ::Polyline(dc, points.data(), static_cast<int>(points.size()));
        break;
      }
      case EMR_RECTANGLE:
      case EMR_ELLIPSE: {
        const LONG l = X(EmfI32(r + 8)), t = Y(EmfI32(r + 12)), rt = X(EmfI32(r + 16)), b = Y(EmfI32(r + 20));
        if (type == EMR_RECTANGLE)
          ::Rectangle(dc, l, t, rt, b);
        else
          ::RoundRect(dc, l, t, rt, b, rt - l, b - t);
        break;
      }
      case EMR_CREATEPEN: {
        const DWORD style = EmfU32(r + 12) & 0x0F;
        const int width = static_cast<int>(std::lround(EmfI32(r + 16) * sx));
        Store(EmfU32(r + 8), ::CreatePen(style == PS_NULL ? PS_NULL : PS_SOLID, width, EmfColor(r + 24)));
        break;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        const DWORD style = EmfU32(r + 12);
        Store(EmfU32(r + 8), style == 1 ? ::GetStockObject(NULL_BRUSH) : ::CreateSolidBrush(EmfColor(r + 16)));
        break;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        LOGFONTW font{};
        std::memcpy(&font, r + 12, std::min(sizeof font, kEmfLogFontSize));
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * sy));
        font.lfWidth = static_cast<LONG>(std::lround(font.lfWidth * sx));
        Store(EmfU32(r + 8), ::CreateFontIndirectW(&font));
        break;
      }
      case EMR_SELECTOBJECT: {
        const DWORD index = EmfU32(r + 8);
        if (index & kEmfStockBit) {
          if (HGDIOBJ stock = ::GetStockObject(static_cast<int>(index & ~kEmfStockBit))) ::SelectObject(dc, stock);
        } else if (index < objects.size() && objects[index]) {
          ::SelectObject(dc, objects[index]);
        }
        break;
      }
      case EMR_DELETEOBJECT: {
        const DWORD index = EmfU32(r + 8);
        // A selected object stays until the play ends.
        (void)index;
        break;
      }
      case EMR_SETTEXTCOLOR: ::SetTextColor(dc, EmfColor(r + 8)); break;
      case EMR_SETBKMODE: ::SetBkMode(dc, static_cast<int>(EmfU32(r + 8))); break;
      case EMR_SAVEDC: {
        const State s = Current();
        Apply(s);
        saved.push_back(s);
        break;
      }
      case EMR_RESTOREDC:
        if (!saved.empty()) {
          Apply(saved.back());
          saved.pop_back();
        }
        break;
      case EMR_EXTTEXTOUTW: {
        const size_t chars = EmfU32(r + 44), offset = EmfU32(r + 48);
        std::u16string text(chars, u'\0');
        if (chars) std::memcpy(text.data(), r + offset, chars * 2);
        RECT at{X(EmfI32(r + 36)), Y(EmfI32(r + 40)), 0, 0};
        at.right = at.left + 1;
        at.bottom = at.top + 1;
        ::DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(chars), &at,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        break;
      }
      default: break;
    }
  }
};

}  // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  if (!pb || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HENHMETAFILE file = EmfOpen(std::vector<BYTE>(pb, pb + nSize));
  if (!file) SetLastError(ERROR_INVALID_DATA);
  return file;
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName) {
  const auto posix = lpName ? plat::ToPosixPath(reinterpret_cast<const char16_t*>(lpName)) : std::nullopt;
  std::ifstream in;
  if (posix) in.open(*posix, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length <= 0 || static_cast<size_t>(length) > kEmfMaxBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  in.seekg(0);
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HENHMETAFILE file = EmfOpen(std::move(bytes));
  if (!file) SetLastError(ERROR_INVALID_DATA);
  return file;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader) {
  if (!EmfIsOpen(hemf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpEnhMetaHeader) return sizeof(ENHMETAHEADER);
  const UINT n = std::min<UINT>(nSize, sizeof(ENHMETAHEADER));
  std::memcpy(lpEnhMetaHeader, &hemf->header, n);
  return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  if (!hdc || !lprect || !EmfIsOpen(hmf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ENHMETAHEADER& h = hmf->header;
  // The frame (hundredths of millimetres) in the reference device's pixels.
  double fl = h.rclBounds.left, ft = h.rclBounds.top, fr = h.rclBounds.right, fb = h.rclBounds.bottom;
  if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0 && h.szlDevice.cx > 0 && h.szlDevice.cy > 0) {
    const double px = h.szlDevice.cx / (h.szlMillimeters.cx * 100.0), py = h.szlDevice.cy / (h.szlMillimeters.cy * 100.0);
    fl = h.rclFrame.left * px;
    ft = h.rclFrame.top * py;
    fr = h.rclFrame.right * px;
    fb = h.rclFrame.bottom * py;
  }
  const double fw = fr - fl, fh = fb - ft;
  if (!(fw > 0.0) || !(fh > 0.0)) return TRUE;  // an empty picture draws nothing
  EmfPlayer player{hdc, (lprect->right - lprect->left) / fw, (lprect->bottom - lprect->top) / fh, 0.0, 0.0, {}, {}};
  player.ox = lprect->left - fl * player.sx;
  player.oy = lprect->top - ft * player.sy;
  player.objects.resize(h.nHandles);
  const EmfPlayer::State before = player.Current();
  player.Apply(before);
  const BYTE* data = hmf->bytes.data();
  for (size_t at = 0; at < hmf->bytes.size();) {
    const DWORD type = EmfU32(data + at);
    const size_t size = EmfU32(data + at + 4);
    if (type == EMR_EOF) break;
    player.Play(type, data + at);
    at += size;
  }
  player.Apply(before);
  for (HGDIOBJ object : player.objects)
    if (object) ::DeleteObject(object);
  return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf) {
  {
    std::lock_guard guard(g_emfLock);
    if (!hmf || g_emfOpen.erase(hmf) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete hmf;
  return TRUE;
}
