// The loader's bitmap and icon tables, read from the files beside the
// resource file, and the step that links every command to its picture. The
// frame of the load is in VXRMLoader.cpp.
#include <cstdio>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMLoader.h"
#include "win32/TextConv.h"

namespace {

// An integer attribute after expansion (decimal, or hexadecimal with "0x");
// the default when it is absent or no integer.
int LoaderBitmapsNumber(const VXRMLoader& loader, IXMLDOMElementPtr element, const char16_t* pszAttribute,
                        int nDefault) {
  CString text;
  int value = 0;
  if (!VXXML::HasAttribute(element, pszAttribute, text)) return nDefault;
  return VXXML::ParseInt(loader.ExpandText(text, false), value) ? value : nDefault;
}

// "%u,%u,%u" (red, green, blue), each limited to 255; false unless all three are read.
bool LoaderBitmapsColor(const CString& text, ULONG& color) {
  unsigned red = 0, green = 0, blue = 0;
  if (std::sscanf(plat::ToUtf8(text.str()).c_str(), "%u,%u,%u", &red, &green, &blue) != 3) return false;
  auto limited = [](unsigned c) { return static_cast<ULONG>(c > 255 ? 255 : c); };
  color = limited(red) | limited(green) << 8 | limited(blue) << 16;
  return true;
}

}  // namespace

// An element's resid (expanded) and the path its language part writes
// (expanded; bHasPart false without one); false without resid, with the
// error text set.
bool VXRMLoader::ReadPictureElement(IXMLDOMElementPtr element, const char16_t* pszElement, const char16_t* pszPart,
                                    CString& strResID, CString& strWritten, bool& bHasPart) {
  strWritten.Empty();
  bHasPart = false;
  if (!VXXML::HasAttribute(element, u"resid", strResID)) {
    m_strError.Format(u"Missing resid for <%s> element", pszElement);
    return false;
  }
  strResID = ExpandText(strResID, false);
  IXMLDOMElementPtr part = FindLangElement(element, pszPart);
  bHasPart = static_cast<bool>(part);
  if (part) strWritten = ExpandText(VXXML::NodeTypedValue(part), false);
  return true;
}

bool VXRMLoader::LoadBitmapTable(IXMLDOMElementPtr section, VXRMBitmapTable& bitmaps) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"VXRMLoader::LoadBitmapTable", __LINE__, kLogSource);
  bitmaps.Clear();
  for (IXMLDOMElementPtr element : SelectElements(section, u"bitmap")) {
    CString resid, written, text;
    bool hasPart = false;
    if (!ReadPictureElement(element, u"bitmap", u"bm", resid, written, hasPart)) return false;
    ULONG color = 0;
    const bool transparent = VXXML::HasAttribute(element, u"transcolor", text) &&
                             LoaderBitmapsColor(ExpandText(text, false), color);
    const int itemWidth = LoaderBitmapsNumber(*this, element, u"itemwidth", -1);
    const int scale = LoaderBitmapsNumber(*this, element, u"scale", 100);
    // A bitmap without its language is left out; a command using it fails the mapping.
    if (!hasPart) continue;
    const LONG number = m_bitmapIDs.MapStrID(resid, nullptr);
    const CString path = m_strResourceFolder + written;
    const bool added = transparent ? bitmaps.Add(number, resid, path, color, itemWidth, scale)
                                   : bitmaps.Add(number, resid, path, itemWidth, scale);
    if (!added) {
      m_strError.Format(u"Failed to load bitmap ressource %s", written.GetString());
      return false;
    }
  }
  return true;
}

bool VXRMLoader::LoadIconTable(IXMLDOMElementPtr section, VXRMIconTable& icons) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"VXRMLoader::LoadIconTable", __LINE__, kLogSource);
  icons.Clear();
  for (IXMLDOMElementPtr element : SelectElements(section, u"icon")) {
    CString resid, written;
    bool hasPart = false;
    if (!ReadPictureElement(element, u"icon", u"i", resid, written, hasPart)) return false;
    // An icon without its language is left out.
    if (!hasPart) continue;
    if (!icons.Add(m_iconIDs.MapStrID(resid, nullptr), resid, m_strResourceFolder + written)) {
      m_strError.Format(u"Failed to load icon ressource %s", written.GetString());
      return false;
    }
  }
  return true;
}

// Every command of the command bitmap map gets the number of its strip and
// loses a position beyond the strip's pictures; a strip that is unknown,
// not loaded or without item width fails the step.
bool VXRMLoader::MapCommandBitmaps(std::vector<VXRMCommand>& commands, const VXRMBitmapTable& bitmaps) {
  for (const auto& [number, bitmapID] : m_commandBitmaps) {
    for (VXRMCommand& command : commands) {
      if (command.ID() != number) continue;
      if (!MapCommandBitmap(command, bitmapID, bitmaps)) return false;
    }
  }
  return true;
}

bool VXRMLoader::MapCommandBitmap(VXRMCommand& command, const CString& strBitmapID, const VXRMBitmapTable& bitmaps) {
  auto fail = [&](const char16_t* format) {
    m_strError.Format(format, strBitmapID.GetString(), command.ID(), m_commandIDs.MapNumID(command.ID()).GetString(),
                      command.Text().GetString());
    return false;
  };
  command.BitmapID() = m_bitmapIDs.MapStrID(strBitmapID, nullptr);
  if (command.BitmapID() == 0) return fail(u"Invalid bitmap %s index for command %ld, '%s' '%s'");
  VXPIP* image = nullptr;
  if (!bitmaps.GetBitmap(command.BitmapID(), image)) return fail(u"Invalid bitmap %s for command %ld, '%s' '%s'");
  if (command.BitmapIndex() < 0) return true;
  const int itemWidth = image->ItemWidth();
  if (itemWidth <= 0) return fail(u"Bitmap %s has no item width for command %ld, '%s' '%s'");
  if (command.BitmapIndex() >= image->Width() / itemWidth) command.BitmapIndex() = -1;
  return true;
}
