/*
 * Writes and reads ZIP archives through the platform layer's zip functions, one archive at a time
 * in m_hZip. Writing runs CreateZIP, AddFile for each file, then CloseZIP, which completes the
 * archive; reading runs OpenZIP, then lookups by name or index and the unpacking. Starting another
 * archive closes the current one first. The work runs inside Guarded, so an exception reaches the
 * caller as false. g_zipResult is shared by all objects and set by the constructor, CreateZIP,
 * AddFile and the closing of a written archive.
 */
#include "base/VXZip.h"

#include <cstring>
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "base/VXBlob.h"
#include "win32/Afx.h"
#include "win32/TextConv.h"
#include "win32/ZipKit.h"

namespace {

// One value for the whole process, as callers read it after any object's call.
DWORD g_zipResult = 0;

constexpr size_t kMaxFindNameBytes = 260;
constexpr ULONGLONG kMaxBlobEntry = 0x10000000;  // 256 MiB

void ZeroEntry(VXZip::ZIPENTRY& entry) { std::memset(&entry, 0, sizeof entry); }

void FillEntry(const plat::zip::Entry& from, VXZip::ZIPENTRY& to) {
  ZeroEntry(to);
  to.index = from.index;
  // Leaves room for the terminator: a name of 300 units is cut to its first 259.
  const size_t n = std::min<size_t>(from.name.size(), MAX_PATH - 1);
  std::memcpy(to.name, from.name.data(), n * sizeof(WCHAR));
  to.name[n] = 0;
  to.attr = from.attributes;
  to.atime = from.accessTime;
  to.ctime = from.creationTime;
  to.mtime = from.writeTime;
  to.comp_size = from.compressedSize;
  to.unc_size = from.uncompressedSize;
}

// Runs a body and turns anything thrown into false.
template <typename F>
bool Guarded(F&& body) {
  // Outputs that the body set before it threw keep their values; the result alone turns false.
  try {
    return body();
  } catch (const CRKException&) {
  } catch (const CException&) {
  } catch (const std::exception&) {
  } catch (...) {
  }
  return false;
}

}  // namespace

VXZip::VXZip() { g_zipResult = 0; }

// Finishes an archive still being written. The bool is dropped, but the code of that close stays
// readable in g_zipResult.
VXZip::~VXZip() { Guarded([this] { return CloseZIP(); }); }

bool VXZip::Close() {
  plat::zip::Archive* archive = m_hZip;
  if (!archive) return true;
  // Cleared before the close, so that a close that fails or throws is not repeated on the same
  // handle by the destructor.
  m_hZip = nullptr;
  if (plat::zip::IsWriting(archive)) {
    g_zipResult = plat::zip::CloseWritten(archive);
    return g_zipResult == 0;
  }
  // Closing a read archive leaves g_zipResult alone, so the code of an earlier write survives.
  return plat::zip::CloseRead(archive) == 0;
}

bool VXZip::CreateZIP(const CString& strPath) {
  return Guarded([&] {
    Close();
    g_zipResult = plat::zip::CreateArchive(strPath.GetString(), &m_hZip);
    return m_hZip != nullptr;
  });
}

bool VXZip::AddFile(const CString& strSourcePath, const CString& strNameInZip) {
  return Guarded([&] {
    if (!m_hZip) return false;
    // The stored name goes first and the source path second, the reverse of this method's own
    // order.
    g_zipResult = plat::zip::AddFile(m_hZip, strNameInZip.GetString(), strSourcePath.GetString());
    return g_zipResult == 0;
  });
}

bool VXZip::CloseZIP() {
  return Guarded([&] { return Close(); });
}

bool VXZip::OpenZIP(const CString& strPath, const char* pszPassword) {
  return Guarded([&] {
    Close();
    // The returned code is not kept: success shows in the handle, and GetLastError still answers
    // for the last writing call.
    plat::zip::OpenArchive(strPath.GetString(), pszPassword, &m_hZip);
    return m_hZip != nullptr;
  });
}

bool VXZip::FindZIPEntry(LPCWSTR pszName, bool bIgnoreCase, int& nIndex, ZIPENTRY& entry) {
  return Guarded([&] {
    if (!m_hZip) return false;
    const std::string utf8 = pszName ? plat::ToUtf8(pszName) : std::string();
    int index = -1;
    DWORD code = plat::zip::kNotFound;
    // The limit counts UTF-8 bytes, not characters. A name of 261 bytes skips the search and keeps
    // kNotFound; one of 260 is still looked up.
    if (utf8.size() <= kMaxFindNameBytes) code = plat::zip::FindEntry(m_hZip, utf8, bIgnoreCase, index);
    plat::zip::Entry found;
    if (code == 0) code = plat::zip::GetEntry(m_hZip, index, found);
    if (code != 0) {
      // A miss resets both outputs, with -1 as the index; without an open archive they stay
      // untouched.
      nIndex = -1;
      ZeroEntry(entry);
      entry.index = -1;
      return false;
    }
    nIndex = index;
    FillEntry(found, entry);
    return true;
  });
}

bool VXZip::GetZIPEntry(int nIndex, ZIPENTRY& entry) {
  return Guarded([&] {
    if (!m_hZip) return false;
    // The summary exists for reading; while writing, -1 is passed on like any other index.
    if (nIndex == -1 && !plat::zip::IsWriting(m_hZip)) {
      ZeroEntry(entry);
      entry.index = plat::zip::EntryCount(m_hZip);
      return true;
    }
    plat::zip::Entry found;
    if (plat::zip::GetEntry(m_hZip, nIndex, found) != 0) return false;
    FillEntry(found, entry);
    return true;
  });
}

bool VXZip::UnZIPEntry(int nIndex, VXBlob* pBlob) {
  return Guarded([&] {
    if (!m_hZip || !pBlob) return false;
    ZIPENTRY entry;
    if (!GetZIPEntry(nIndex, entry)) return false;
    // True here does not mean that the blob was filled: the caller has to look at unc_size to
    // tell. 0x10000000 itself is already too large, 0x0FFFFFFF is unpacked.
    if (entry.unc_size == 0 || entry.unc_size >= kMaxBlobEntry) return true;
    // The declared size is not trusted with an allocation, and the blob
    // takes the bytes only once the kit found the entry whole.
    std::vector<BYTE> data;
    if (plat::zip::UnpackToMemory(m_hZip, nIndex, data) != 0) return false;
    pBlob->Create(static_cast<UINT>(data.size()), data.data());
    return true;
  });
}

bool VXZip::UnZIPEntry(int nIndex, LPCWSTR pszTargetPath) {
  return Guarded([&] {
    if (!m_hZip || !pszTargetPath) return false;
    // Unlike the blob form, this one applies no size limit of its own.
    return plat::zip::UnpackToFile(m_hZip, nIndex, pszTargetPath) == 0;
  });
}

DWORD VXZip::GetLastError() const { return g_zipResult; }

CString VXZip::GetLastErrorMessage() const {
  // Stays in place for any code the switch does not list.
  const char16_t* text = u"unknown zip result code";
  switch (g_zipResult) {
    case 0x00000000: text = u"Success"; break;
    case 0x00000100: text = u"Culdn't duplicate handle"; break;
    case 0x00000200: text = u"Couldn't create/open file"; break;
    case 0x00000300: text = u"Failed to allocate memory"; break;
    case 0x00000400: text = u"Error writing to file"; break;
    case 0x00000500: text = u"File not found in the zipfile"; break;
    case 0x00000600: text = u"Still more data to unzip"; break;
    case 0x00000700: text = u"Zipfile is corrupt or not a zipfile"; break;
    case 0x00000800: text = u"Error reading file"; break;
    case 0x00010000: text = u"Caller: faulty arguments"; break;
    case 0x00020000: text = u"Caller: can only get memory of a memory zipfile"; break;
    case 0x00030000: text = u"Caller: not enough space allocated for memory zipfile"; break;
    case 0x00040000: text = u"Caller: there was a previous error"; break;
    case 0x00050000: text = u"Caller: additions to the zip have already been ended"; break;
    case 0x00060000: text = u"Zip-bug: the anticipated size turned out wrong"; break;
    case 0x00070000: text = u"Caller: the file had already been partially unzipped"; break;
    case 0x00080000: text = u"Caller: mixing creation and opening of zip"; break;
    case 0x01000000: text = u"Zip-bug: internal initialisation not completed"; break;
    case 0x02000000: text = u"Zip-bug: trying to seek the unseekable"; break;
    case 0x04000000: text = u"Zip-bug: tried to change mind, but not allowed"; break;
    case 0x05000000: text = u"Zip-bug: an internal error during flation"; break;
    default: break;
  }
  return CString(text);
}
