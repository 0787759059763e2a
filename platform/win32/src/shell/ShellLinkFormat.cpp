#include "shell/ShellLinkFormat.h"

#include <cstring>

#include "win32/TextConv.h"

namespace plat {

namespace {

constexpr DWORD kHeaderSize = 0x4C;
constexpr BYTE kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr DWORD kEnvironmentBlock = 0xA0000001;
constexpr DWORD kEnvironmentBlockSize = 0x314;
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kCommonNetworkRelativeLink = 0x2;
constexpr DWORD kValidDevice = 0x1;
constexpr DWORD kValidNetType = 0x2;
constexpr DWORD kNetLanman = 0x00020000;
constexpr DWORD kDriveFixed = 3;
constexpr DWORD kRebuiltFlags = kLinkHasIdList | kLinkHasLinkInfo | kLinkHasName | kLinkHasRelativePath |
                                kLinkHasWorkingDir | kLinkHasArguments | kLinkHasIconLocation | kLinkIsUnicode |
                                kLinkForceNoLinkInfo | kLinkHasExpString;

// A bounded view: every read checks that its bytes are there.
class LinkReader {
 public:
  LinkReader(const BYTE* p, size_t n) : p_(p), n_(n) {}
  size_t Left() const { return n_ - at_; }
  size_t At() const { return at_; }
  bool U16(WORD& v) { return Raw(&v, 2); }
  bool U32(DWORD& v) { return Raw(&v, 4); }
  bool Raw(void* out, size_t n) {
    if (Left() < n) return false;
    std::memcpy(out, p_ + at_, n);
    at_ += n;
    return true;
  }
  bool Skip(size_t n) {
    if (Left() < n) return false;
    at_ += n;
    return true;
  }
  const BYTE* Here() const { return p_ + at_; }

 private:
  const BYTE* p_;
  size_t n_;
  size_t at_ = 0;
};

DWORD Get32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

// A NUL-terminated ANSI text at an offset inside a block of size bytes.
bool AnsiAt(const BYTE* block, size_t size, DWORD offset, std::u16string& out) {
  if (offset >= size) return false;
  const void* end = std::memchr(block + offset, 0, size - offset);
  if (!end) return false;
  out = FromCodePage(std::string_view(reinterpret_cast<const char*>(block + offset),
                                      static_cast<const BYTE*>(end) - (block + offset)));
  return true;
}

// A NUL-terminated UTF-16 text at an offset inside a block.
bool UnicodeAt(const BYTE* block, size_t size, DWORD offset, std::u16string& out) {
  if (offset >= size) return false;
  out.clear();
  for (size_t at = offset; at + 1 < size; at += 2) {
    char16_t c = static_cast<char16_t>(block[at] | (block[at + 1] << 8));
    if (c == 0) return true;
    out += c;
  }
  return false;
}

bool ParseVolumeId(const BYTE* info, size_t size, DWORD offset, ShellLinkFile& out) {
  if (offset > size || size - offset < 0x10) return false;
  const BYTE* v = info + offset;
  const DWORD volumeSize = Get32(v);
  if (volumeSize < 0x10 || volumeSize > size - offset) return false;
  out.driveType = Get32(v + 4);
  out.driveSerial = Get32(v + 8);
  const DWORD labelOffset = Get32(v + 12);
  if (labelOffset == 0x14) {
    if (volumeSize < 0x14) return false;
    return UnicodeAt(v, volumeSize, Get32(v + 16), out.volumeLabel);
  }
  return AnsiAt(v, volumeSize, labelOffset, out.volumeLabel);
}

bool ParseNetworkLink(const BYTE* info, size_t size, DWORD offset, ShellLinkFile& out) {
  if (offset > size || size - offset < 0x14) return false;
  const BYTE* c = info + offset;
  const DWORD linkSize = Get32(c);
  if (linkSize < 0x14 || linkSize > size - offset) return false;
  const DWORD flags = Get32(c + 4);
  const DWORD netNameOffset = Get32(c + 8);
  const DWORD deviceNameOffset = Get32(c + 12);
  out.networkProviderType = (flags & kValidNetType) ? Get32(c + 16) : 0;
  if (netNameOffset > 0x14) {
    if (linkSize < 0x1C) return false;
    if (!UnicodeAt(c, linkSize, Get32(c + 20), out.netName)) return false;
    if ((flags & kValidDevice) && !UnicodeAt(c, linkSize, Get32(c + 24), out.deviceName)) return false;
    return true;
  }
  if (!AnsiAt(c, linkSize, netNameOffset, out.netName)) return false;
  if ((flags & kValidDevice) && !AnsiAt(c, linkSize, deviceNameOffset, out.deviceName)) return false;
  return true;
}

bool ParseLinkInfo(LinkReader& r, ShellLinkFile& out) {
  DWORD size = 0;
  if (r.Left() < 4) return false;
  std::memcpy(&size, r.Here(), 4);
  if (size < 0x1C || size > r.Left()) return false;
  const BYTE* info = r.Here();
  r.Skip(size);
  const DWORD headerSize = Get32(info + 4);
  if (headerSize < 0x1C || headerSize > size) return false;
  const DWORD flags = Get32(info + 8);
  const bool unicode = headerSize >= 0x24;
  out.hasLinkInfo = true;
  if (flags & kVolumeIdAndLocalBasePath) {
    if (!ParseVolumeId(info, size, Get32(info + 12), out)) return false;
    if (!(unicode ? UnicodeAt(info, size, Get32(info + 28), out.localBasePath)
                  : AnsiAt(info, size, Get32(info + 16), out.localBasePath)))
      return false;
  }
  if (flags & kCommonNetworkRelativeLink) {
    if (!ParseNetworkLink(info, size, Get32(info + 20), out)) return false;
  }
  if (unicode && Get32(info + 32) != 0) return UnicodeAt(info, size, Get32(info + 32), out.commonPathSuffix);
  return AnsiAt(info, size, Get32(info + 24), out.commonPathSuffix);
}

bool ParseString(LinkReader& r, bool unicode, std::u16string& out) {
  WORD count = 0;
  if (!r.U16(count)) return false;
  if (unicode) {
    if (r.Left() / 2 < count) return false;
    out.resize(count);
    for (WORD i = 0; i < count; ++i) {
      WORD c = 0;
      r.U16(c);
      out[i] = static_cast<char16_t>(c);
    }
    return true;
  }
  if (r.Left() < count) return false;
  out = FromCodePage(std::string_view(reinterpret_cast<const char*>(r.Here()), count));
  r.Skip(count);
  return true;
}

bool ParseExtraData(LinkReader& r, ShellLinkFile& out) {
  const BYTE* start = r.Here();
  size_t kept = 0;
  while (r.Left() >= 4) {
    DWORD size;
    std::memcpy(&size, r.Here(), 4);
    if (size < 4) break;  // the terminal block
    if (size < 8 || size > r.Left()) return false;
    const BYTE* block = r.Here();
    if (Get32(block + 4) == kEnvironmentBlock && size >= kEnvironmentBlockSize) {
      // A 260-byte ANSI target, then a 520-byte Unicode one.
      std::u16string target;
      if (!UnicodeAt(block + 8 + 260, 520, 0, target)) AnsiAt(block + 8, 260, 0, target);
      out.environmentTarget = target;
    }
    r.Skip(size);
    kept = static_cast<size_t>(r.Here() - start);
  }
  out.extraData.assign(start, start + kept);
  return true;
}

void Put16(std::vector<BYTE>& out, DWORD v) {
  out.push_back(static_cast<BYTE>(v & 0xFF));
  out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}
void Put32(std::vector<BYTE>& out, DWORD v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set32(std::vector<BYTE>& out, size_t at, DWORD v) { std::memcpy(out.data() + at, &v, 4); }
void PutAnsi(std::vector<BYTE>& out, const std::u16string& text) {
  const std::string a = ToCodePage(text);
  out.insert(out.end(), a.begin(), a.end());
  out.push_back(0);
}
void PutUnicode(std::vector<BYTE>& out, const std::u16string& text) {
  for (char16_t c : text) Put16(out, c);
  Put16(out, 0);
}
void PutFileTime(std::vector<BYTE>& out, const FILETIME& t) {
  Put32(out, t.dwLowDateTime);
  Put32(out, t.dwHighDateTime);
}

std::vector<BYTE> BuildLinkInfo(const ShellLinkFile& link) {
  const bool local = !link.localBasePath.empty();
  const bool network = !link.netName.empty();
  std::vector<BYTE> b(0x24, 0);
  Set32(b, 4, 0x24);
  Set32(b, 8, (local ? kVolumeIdAndLocalBasePath : 0) | (network ? kCommonNetworkRelativeLink : 0));
  if (local) {
    Set32(b, 12, static_cast<DWORD>(b.size()));
    std::vector<BYTE> v(0x14, 0);  // with a Unicode label
    Set32(v, 4, link.driveType ? link.driveType : kDriveFixed);
    Set32(v, 8, link.driveSerial);
    Set32(v, 12, 0x14);
    Set32(v, 16, 0x14);
    PutUnicode(v, link.volumeLabel);
    Set32(v, 0, static_cast<DWORD>(v.size()));
    b.insert(b.end(), v.begin(), v.end());
    Set32(b, 16, static_cast<DWORD>(b.size()));
    PutAnsi(b, link.localBasePath);
  }
  if (network) {
    Set32(b, 20, static_cast<DWORD>(b.size()));
    std::vector<BYTE> c(0x1C, 0);
    const bool device = !link.deviceName.empty();
    Set32(c, 4, kValidNetType | (device ? kValidDevice : 0));
    Set32(c, 16, link.networkProviderType ? link.networkProviderType : kNetLanman);
    Set32(c, 8, static_cast<DWORD>(c.size()));
    PutAnsi(c, link.netName);
    if (device) {
      Set32(c, 12, static_cast<DWORD>(c.size()));
      PutAnsi(c, link.deviceName);
    }
    Set32(c, 20, static_cast<DWORD>(c.size()));
    PutUnicode(c, link.netName);
    if (device) {
      Set32(c, 24, static_cast<DWORD>(c.size()));
      PutUnicode(c, link.deviceName);
    }
    Set32(c, 0, static_cast<DWORD>(c.size()));
    b.insert(b.end(), c.begin(), c.end());
  }
  Set32(b, 24, static_cast<DWORD>(b.size()));
  PutAnsi(b, link.commonPathSuffix);
  if (local) {
    Set32(b, 28, static_cast<DWORD>(b.size()));
    PutUnicode(b, link.localBasePath);
  }
  Set32(b, 32, static_cast<DWORD>(b.size()));
  PutUnicode(b, link.commonPathSuffix);
  Set32(b, 0, static_cast<DWORD>(b.size()));
  return b;
}

}  // namespace

bool ParseShellLink(const BYTE* data, size_t size, ShellLinkFile& out) {
  if (!data) return false;
  LinkReader r(data, size);
  ShellLinkFile link;
  DWORD headerSize = 0;
  BYTE clsid[16];
  if (!r.U32(headerSize) || headerSize != kHeaderSize || !r.Raw(clsid, 16) ||
      std::memcmp(clsid, kLinkClsid, 16) != 0)
    return false;
  DWORD showCommand = 0, iconIndex = 0;
  if (!r.U32(link.flags) || !r.U32(link.attributes) || !r.U32(link.creationTime.dwLowDateTime) ||
      !r.U32(link.creationTime.dwHighDateTime) || !r.U32(link.accessTime.dwLowDateTime) ||
      !r.U32(link.accessTime.dwHighDateTime) || !r.U32(link.writeTime.dwLowDateTime) ||
      !r.U32(link.writeTime.dwHighDateTime) || !r.U32(link.fileSize) || !r.U32(iconIndex) || !r.U32(showCommand) ||
      !r.U16(link.hotKey) || !r.Skip(10))
    return false;
  link.iconIndex = static_cast<int>(iconIndex);
  link.showCommand = static_cast<int>(showCommand);

  if (link.flags & kLinkHasIdList) {
    WORD listSize = 0;
    if (!r.U16(listSize) || listSize < 2 || listSize > r.Left()) return false;
    // The items must chain up to a terminal zero word inside the list.
    const BYTE* list = r.Here();
    size_t at = 0;
    for (;;) {
      if (at + 2 > listSize) return false;
      const WORD cb = static_cast<WORD>(list[at] | (list[at + 1] << 8));
      if (cb == 0) break;
      if (cb < 2 || cb > listSize - at) return false;
      at += cb;
    }
    link.idList.assign(list, list + at + 2);
    r.Skip(listSize);
  }
  if ((link.flags & kLinkHasLinkInfo) && !(link.flags & kLinkForceNoLinkInfo)) {
    if (!ParseLinkInfo(r, link)) return false;
  } else if (link.flags & kLinkHasLinkInfo) {
    DWORD infoSize = 0;
    if (r.Left() < 4) return false;
    std::memcpy(&infoSize, r.Here(), 4);
    if (infoSize < 4 || !r.Skip(infoSize)) return false;
  }
  const bool unicode = (link.flags & kLinkIsUnicode) != 0;
  if ((link.flags & kLinkHasName) && !ParseString(r, unicode, link.name)) return false;
  if ((link.flags & kLinkHasRelativePath) && !ParseString(r, unicode, link.relativePath)) return false;
  if ((link.flags & kLinkHasWorkingDir) && !ParseString(r, unicode, link.workingDir)) return false;
  if ((link.flags & kLinkHasArguments) && !ParseString(r, unicode, link.arguments)) return false;
  if ((link.flags & kLinkHasIconLocation) && !ParseString(r, unicode, link.iconLocation)) return false;
  if (!ParseExtraData(r, link)) return false;
  out = std::move(link);
  return true;
}

bool SerializeShellLink(const ShellLinkFile& link, std::vector<BYTE>& out) {
  for (const std::u16string* s : {&link.name, &link.relativePath, &link.workingDir, &link.arguments,
                                  &link.iconLocation})
    if (s->size() > 0xFFFF) return false;
  if (link.idList.size() > 0xFFFF) return false;
  const bool linkInfo = !link.localBasePath.empty() || !link.netName.empty();
  DWORD flags = (link.flags & ~kRebuiltFlags) | kLinkIsUnicode;
  if (!link.idList.empty()) flags |= kLinkHasIdList;
  if (linkInfo) flags |= kLinkHasLinkInfo;
  if (!link.name.empty()) flags |= kLinkHasName;
  if (!link.relativePath.empty()) flags |= kLinkHasRelativePath;
  if (!link.workingDir.empty()) flags |= kLinkHasWorkingDir;
  if (!link.arguments.empty()) flags |= kLinkHasArguments;
  if (!link.iconLocation.empty()) flags |= kLinkHasIconLocation;
  if (!link.environmentTarget.empty()) flags |= kLinkHasExpString;

  out.clear();
  Put32(out, kHeaderSize);
  out.insert(out.end(), kLinkClsid, kLinkClsid + 16);
  Put32(out, flags);
  Put32(out, link.attributes);
  PutFileTime(out, link.creationTime);
  PutFileTime(out, link.accessTime);
  PutFileTime(out, link.writeTime);
  Put32(out, link.fileSize);
  Put32(out, static_cast<DWORD>(link.iconIndex));
  Put32(out, static_cast<DWORD>(link.showCommand));
  Put16(out, link.hotKey);
  out.resize(out.size() + 10, 0);
  if (!link.idList.empty()) {
    Put16(out, static_cast<DWORD>(link.idList.size()));
    out.insert(out.end(), link.idList.begin(), link.idList.end());
  }
  if (linkInfo) {
    const std::vector<BYTE> info = BuildLinkInfo(link);
    out.insert(out.end(), info.begin(), info.end());
  }
  for (const std::u16string* s : {&link.name, &link.relativePath, &link.workingDir, &link.arguments,
                                  &link.iconLocation}) {
    if (s->empty()) continue;
    Put16(out, static_cast<DWORD>(s->size()));
    for (char16_t c : *s) Put16(out, c);
  }
  out.insert(out.end(), link.extraData.begin(), link.extraData.end());
  Put32(out, 0);  // the terminal block
  return true;
}

void RemoveEnvironmentBlock(ShellLinkFile& link) {
  std::vector<BYTE> kept;
  size_t at = 0;
  while (at + 8 <= link.extraData.size()) {
    const DWORD size = Get32(link.extraData.data() + at);
    if (size < 8 || size > link.extraData.size() - at) break;
    if (Get32(link.extraData.data() + at + 4) != kEnvironmentBlock)
      kept.insert(kept.end(), link.extraData.begin() + at, link.extraData.begin() + at + size);
    at += size;
  }
  link.extraData = std::move(kept);
  link.environmentTarget.clear();
  link.flags &= ~kLinkHasExpString;
}

void SetLinkInfoPath(ShellLinkFile& link, const std::u16string& path) {
  link.localBasePath.clear();
  link.netName.clear();
  link.deviceName.clear();
  link.commonPathSuffix.clear();
  link.volumeLabel.clear();
  link.driveType = 0;
  link.networkProviderType = 0;
  link.hasLinkInfo = !path.empty();
  if (path.size() > 2 && path[0] == u'\\' && path[1] == u'\\') {
    // \\server\share, then the rest.
    const size_t serverEnd = path.find(u'\\', 2);
    const size_t shareEnd = serverEnd == std::u16string::npos ? serverEnd : path.find(u'\\', serverEnd + 1);
    if (shareEnd == std::u16string::npos) {
      link.netName = path;
    } else {
      link.netName = path.substr(0, shareEnd);
      link.commonPathSuffix = path.substr(shareEnd + 1);
    }
    return;
  }
  link.localBasePath = path;
}

std::u16string LinkInfoPath(const ShellLinkFile& link, bool preferNetwork) {
  auto join = [&](const std::u16string& base) {
    if (link.commonPathSuffix.empty()) return base;
    if (!base.empty() && base.back() == u'\\') return base + link.commonPathSuffix;
    return base + u"\\" + link.commonPathSuffix;
  };
  if (!link.netName.empty() && (preferNetwork || link.localBasePath.empty())) return join(link.netName);
  if (!link.localBasePath.empty()) return join(link.localBasePath);
  return std::u16string();
}

}  // namespace plat
