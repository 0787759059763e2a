// The plug-in object: its information, the contract's small operations and
// the choice of reader by format.
#include "VXPIMultiMedia.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "plugincore/VXSplitPath.h"

namespace {

// The longest exception text kept as the last error.
constexpr int kMultiMediaMaxErrorText = 1024;

// Asked for at each use rather than kept; LogCurrentException allows for a null log.
CTZLLogfile* MultiMediaLog() { return VXPlugInManager::Instance()->LogFile(); }

}  // namespace

VXPIMultiMedia::VXPIMultiMedia() = default;
VXPIMultiMedia::~VXPIMultiMedia() = default;

bool VXPIMultiMedia::Initialize(const CString& folder) { return VXPIFileFormat::Initialize(folder); }

void VXPIMultiMedia::Terminate() {}

SVXPIPlugInInfo* VXPIMultiMedia::GetPlugInInfo() {
  // Asking for the information clears the last error, so a caller who wants that error must read
  // it first.
  SetLastError(ECNone, CString());
  m_Info = SVXPIPlugInInfo();
  m_Info.Value1 = 1;
  m_Info.Version = 0x0101;
  m_Info.Value2 = 0;
  m_Info.Name = u"Orvida Multi-Multimedia Format Support";
  m_Info.ShortName = u"VXPIMM";
  m_Info.Description =
      u"This Orvida plug-in supports a wide range of common multimedia and Office. Thumbnails are generated using "
      u"the built-in support for these formats in Windows.";
  m_Info.Company = u"The Orvida developers";
  m_Info.RightsNotice = u"Copyright (c) The Orvida developers. All rights reserved.";
  m_Info.Value3 = 1;
  return &m_Info;
}

void VXPIMultiMedia::ReservedHook(DWORD) {}

bool VXPIMultiMedia::OpenFile(CString) {
  CloseFile();
  return true;
}

bool VXPIMultiMedia::ReservedQuery(DWORD) { return true; }

bool VXPIMultiMedia::CloseFile() { return true; }

bool VXPIMultiMedia::LoadData(const BYTE*, UINT, VXPIP*, SLoadInfo*) { return false; }

void VXPIMultiMedia::AbortLoad() {
  CTZLogfileMethodTracker tracker(MultiMediaLog(), 10, u"VXPIMultiMedia::AbortLoad", __LINE__, RK_SOURCE_FILE);
}

// The larger side decides: a box of 0 x 120 gives 120. Null options or a box without a positive
// side give 2000.
int VXPIMultiMedia::WantedSize(const SLoadInfo* options) {
  const LONG larger = options ? std::max(options->BoxWidth, options->BoxHeight) : 0;
  return larger > 0 ? static_cast<int>(larger) : 2000;
}

void VXPIMultiMedia::LogCurrentException(int line) {
  if (CTZLLogfile* log = MultiMediaLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

bool VXPIMultiMedia::LoadFile(CString path, VXPIP* image, SLoadInfo* options, bool) {
  CTZLogfileMethodTracker tracker(MultiMediaLog(), 10, u"VXPIMultiMedia::LoadFile", __LINE__, RK_SOURCE_FILE);
  if (!image) return false;
  // Emptied first, so that HasImage at the end can speak only for this file and not for an earlier
  // picture.
  image->Unload();
  SetLastError(ECNone, CString());
  const int wanted = WantedSize(options);
  try {
    return LoadByFormat(path, image, wanted);
  } catch (const CException& e) {
    // One character more than the limit leaves room for the closing zero, and the zero fill keeps
    // the text valid if nothing is written.
    char16_t text[kMultiMediaMaxErrorText + 1] = {};
    e.GetErrorMessage(text, kMultiMediaMaxErrorText + 1);
    SetLastError(ECException, CString(text));
  } catch (...) {
    // An exception of unknown type has no text to offer, so only the class is set.
    SetLastError(ECException, CString());
  }
  // What was produced before the exception still counts.
  return image->HasImage();
}

// Goes from the most specific source to the most general: the reader for the tag, the image
// layer's codecs, then the shell. A step that yields nothing falls through to the next.
bool VXPIMultiMedia::LoadByFormat(const CString& path, VXPIP* image, int wantedSize) {
  CString extension;
  VXSplitPath(path, extension);
  extension.MakeUpper();
  VXPlugInManager* manager = VXPlugInManager::Instance();
  UINT id = 0;
  CString tag, formatClass;
  // An extension without a configured format ends here, before any reader opens the file.
  if (!manager->GetFormatTagFromExtension(extension, id, tag, formatClass)) return false;
  // The shell classes below are in lower case, so the configured class may be written in either.
  formatClass.MakeLower();

  // The tag test guards the reader, so each file is tried by one of these four at most. An MP3
  // without a usable cover goes on and can still reach the shell.
  if (tag == u"MP3" && GetMP3CoverImage(path, image)) return true;
  if (tag == u"FLAC" && GetFLACCoverImage(path, image)) return true;
  if (tag == u"ODF" && GetODFThumbnail(path, image)) return true;
  if (tag == u"EPUB" && GetEPUBCoverImage(path, image, wantedSize)) return true;

  VXPIConfigFormatList::const_iterator format;
  // The order of the tests matters: the iterator is read only after the lookup succeeded and it
  // isn't the end. The codecs are used only if the format has both the WIC setting and the codec
  // flag.
  if (manager->GetFormatForExtension(extension, format) && format != manager->Formats().end() &&
      format->WIC == SVXPIConfigFormat::WICEnabled && (format->Flags & SVXPIConfigFormat::WICCodec) != 0 &&
      GetWICThumbnail(path, image, wantedSize))
    return true;

  static const char16_t* const kShellClasses[] = {u"multimedia", u"pdf", u"xps", u"office", u"vector"};
  const bool shellClass = std::any_of(std::begin(kShellClasses), std::end(kShellClasses),
                                      [&](const char16_t* name) { return formatClass == name; });
  // These two tags go to the shell whatever class the configuration gives them; other formats need
  // a class from the list.
  if (shellClass || tag == u"AFPHOTO" || tag == u"MP3") return LoadFromShell(path, image, wantedSize);
  return false;
}

// If memory for the object runs out, the caller gets null instead of an exception.
VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new (std::nothrow) VXPIMultiMedia; }
