// VXPrintTemplateLoader: the `container` element and everything below it
// (see VXPrintTemplateLoader.h).
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateFileNames.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "win32/Crt.h"

namespace {

using LoaderContainer = VXPrintTemplateContainer;

bool LoaderIsGridDisplay(int type) {
  return type == LoaderContainer::eDisplayGridCell || type == LoaderContainer::eDisplayFillAcross ||
         type == LoaderContainer::eDisplayFillDown || type == LoaderContainer::eDisplayFillBoth;
}

// Line breaks are CR LF in memory; the parser has made every one a line feed.
CString LoaderCrLf(const CString& text) {
  CString out(text);
  out.Replace(u"\r\n", u"\n");
  out.Replace(u"\n", u"\r\n");
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The container and its settings

bool VXPrintTemplateLoader::LoadContainers(IXMLDOMElementPtr element, const Page& page) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadContainers", __LINE__, RK_SOURCE_FILE);
  page->Containers.clear();
  IXMLDOMNodeListPtr nodes = element->selectNodes(_bstr_t(u"container"));
  for (LONG i = 0, count = nodes->Getlength(); i < count; ++i) {
    IXMLDOMElementPtr child(nodes->Getitem(i));
    if (child && !LoadContainer(child, page)) return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadContainer(IXMLDOMElementPtr element, const Page& page) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadContainer", __LINE__, RK_SOURCE_FILE);
  CString guid, extends, typeText;
  VXGUID::GenerateGUID(guid);
  IXMLDOMElementPtr base;
  const bool extending = VXXML::HasAttribute(element, u"extends", extends);
  if (extending) {
    base = FindNamedElement(extends);
    if (!base) {
      CString message;
      message.Format(u"Extends: template with name '%s' not found.", extends.GetString());
      LogError(message, __LINE__);
      return false;
    }
  }
  // The template's type wins: the container starts as what it extends.
  // A template's own `extends` is not followed, so templates never chain.
  int type = 0;
  if (!VXXML::HasAttribute(extending ? base : element, u"type", typeText)) {
    LogError(u"container missing 'type' attribute. Either specify a type or a template.", __LINE__);
    return false;
  }
  Container container;
  if (printfile::CodeOf(printfile::kContainerTypes, typeText, type))
    container = VXPrintTemplateContainer::MakeOfType(type, page);
  if (!container) {
    CString message;
    message.Format(u"Unknown container type '%s'", typeText.GetString());
    LogError(message, __LINE__);
    return false;
  }
  container->Data.Guid = guid;
  container->Data.Extends = extends;
  VXXML::HasAttribute(element, u"name", container->Data.Name);
  GetChildText(element, u"description", container->Data.Description, true);
  if (extending && !LoadContainerData(base, container, page, false)) return false;
  if (!LoadContainerData(element, container, page, extending)) return false;
  page->Containers.push_back(container);
  return true;
}

bool VXPrintTemplateLoader::LoadContainerData(IXMLDOMElementPtr element, const Container& container,
                                              const Page& page, bool keep) {
  if (!keep && !VXXML::HasAttribute(element, u"type")) {
    LogError(u"container missing 'type' attribute", __LINE__);
    return false;
  }
  CString hidden;
  if (GetChildText(element, u"hidden", hidden, true)) container->Data.Hidden = hidden;
  return LoadDisplay(element, container, page, keep) && LoadContainerFlags(element, container) &&
         LoadLink(element, container, keep) && LoadLooks(element, container) &&
         LoadTypeData(element, container, keep);
}

bool VXPrintTemplateLoader::LoadDisplay(IXMLDOMElementPtr element, const Container& container, const Page& page,
                                        bool keep) {
  IXMLDOMElementPtr display = SelectElement(element, u"display");
  if (!display) {
    if (keep) return true;
    LogError(u"container/display missing", __LINE__);
    return false;
  }
  LoaderContainer::SData& d = container->Data;
  if (!keep) {
    CString type;
    if (!VXXML::HasAttribute(display, u"type", type)) {
      LogError(u"container/display missing 'type' attribute", __LINE__);
      return false;
    }
    if (!printfile::CodeOf(printfile::kDisplayTypes, type, d.DisplayType)) {
      LogError(u"Unknown container/display 'type'.", __LINE__);
      return false;
    }
  }
  if (LoaderIsGridDisplay(d.DisplayType)) return LoadGridPlace(display, container, page, keep);
  if (d.DisplayType != LoaderContainer::eDisplayAbsolute) {
    LogError(u"Unknown container/display 'type'.", __LINE__);
    return false;
  }
  SPrintRect rect;
  IXMLDOMElementPtr rectElement = SelectElement(display, u"rect");
  const bool read = rectElement && LoadRect(rectElement, rect);
  if (!read && !keep) {
    LogError(u"container/display missing or invalid rect", __LINE__);
    return false;
  }
  d.Rect = rect;
  return true;
}

bool VXPrintTemplateLoader::LoadGridPlace(IXMLDOMElementPtr display, const Container& container, const Page& page,
                                          bool keep) {
  LoaderContainer::SData& d = container->Data;
  // Positions and spans index the grid's cells: each is clipped to the grid
  // in use before it is stored.
  const SPrintGrid grid = page->GetGrid();
  const int rows = static_cast<int>(std::clamp<DWORD>(grid.Rows, 1, VXPrintTemplatePage::kMaxGridLines));
  const int columns = static_cast<int>(std::clamp<DWORD>(grid.Columns, 1, VXPrintTemplatePage::kMaxGridLines));
  CString text;
  int row = 0, col = 0;
  const bool hasRow = GetChildText(display, u"grid-row", text, keep) && VXXML::ParseInt(text, row) && row >= 1;
  const bool hasCol = GetChildText(display, u"grid-col", text, keep) && VXXML::ParseInt(text, col) && col >= 1;
  if (!keep && (!hasRow || !hasCol)) {
    LogError(u"container/display missing or invalid grid-col/grid-row", __LINE__);
    return false;
  }
  if (hasRow) d.GridRow = static_cast<DWORD>(std::min(row, rows) - 1);
  if (hasCol) d.GridCol = static_cast<DWORD>(std::min(col, columns) - 1);
  int span = 0;
  if (GetChildText(display, u"grid-colspan", text, true) && VXXML::ParseInt(text, span) && span >= 1) {
    d.GridColSpan = static_cast<DWORD>(std::min(span, columns));
    if (d.DisplayType == LoaderContainer::eDisplayFillAcross || d.DisplayType == LoaderContainer::eDisplayFillBoth)
      d.GridColSpan = 1;
  }
  if (GetChildText(display, u"grid-rowspan", text, true) && VXXML::ParseInt(text, span) && span >= 1)
    d.GridRowSpan = static_cast<DWORD>(std::min(span, rows));
  if (d.DisplayType == LoaderContainer::eDisplayFillDown || d.DisplayType == LoaderContainer::eDisplayFillBoth)
    d.GridRowSpan = 1;
  return true;
}

bool VXPrintTemplateLoader::LoadContainerFlags(IXMLDOMElementPtr element, const Container& container) {
  DWORD& flags = container->Data.Flags;
  flags &= ~DWORD(LoaderContainer::eFlagConsumesFile);
  if (!LoadFlag(element, u"consumes-file", flags, LoaderContainer::eFlagConsumesFile,
                u"Invalid boolean value '%s' for <consumes-file>"))
    return false;
  // Only a dynamic document hands out files, and only a file container takes one.
  if (!m_dynamic && container->GetObjectType() != VXPrintTemplateBase::eObjectContainerFile)
    flags &= ~DWORD(LoaderContainer::eFlagConsumesFile);
  if (!LoadFlag(element, u"auto-suppress", flags, LoaderContainer::eFlagAutoSuppress,
                u"Invalid boolean value '%s' for <auto-suppress>") ||
      !LoadFlag(element, u"move-locked", flags, LoaderContainer::eFlagMoveLocked,
                u"Invalid boolean value '%s' for <move-locked>") ||
      !LoadFlag(element, u"locked", flags, LoaderContainer::eFlagLocked, u"Invalid boolean value '%s' for <locked>"))
    return false;
  const bool system = m_document && (m_document->Props.Flags & VXPrintTemplateDocument::eFlagSystemTemplate) != 0;
  if (!system) {
    flags &= ~DWORD(LoaderContainer::eFlagPlaceholder);
    return true;
  }
  return LoadFlag(element, u"placeholder", flags, LoaderContainer::eFlagPlaceholder,
                  u"Invalid boolean value '%s' for <placeholder>");
}

bool VXPrintTemplateLoader::LoadLink(IXMLDOMElementPtr element, const Container& container, bool keep) {
  LoaderContainer::SData& d = container->Data;
  CString text;
  if (!GetChildText(element, u"link-type", text, true)) {
    if (!keep) {
      d.LinkType = LoaderContainer::eLinkDefault;
      d.LinkName.Empty();
      d.LinkOid = 0;
    }
    return true;
  }
  int type = 0;
  CString message;
  if (!printfile::CodeOf(printfile::kLinkTypes, text, type)) {
    message.Format(u"Invalid <link-type>: '%s'", text.GetString());
    LogError(message, __LINE__);
    return false;
  }
  if (type == LoaderContainer::eLinkOid && m_dynamic) {
    LogError(u"<link-type> 'oid' is not available for dynamic documents.", __LINE__);
    return false;
  }
  d.LinkType = type;
  if (type == LoaderContainer::eLinkNamed) {
    if (GetChildText(element, u"link-name", text, true)) {
      d.LinkName = text;
    } else if (!keep) {
      LogError(u"Missing <link-name>", __LINE__);
      return false;
    }
  } else if (type == LoaderContainer::eLinkOid) {
    if (GetChildText(element, u"link-oid", text, true)) {
      unsigned int oid = 0;
      if (!VXXML::ParseInt(text, oid)) {
        LogError(u"Invalid <link-oid>", __LINE__);
        return false;
      }
      d.LinkOid = oid;
    } else if (!keep) {
      LogError(u"Missing <link-oid>", __LINE__);
      return false;
    }
  }
  return true;
}

bool VXPrintTemplateLoader::LoadLooks(IXMLDOMElementPtr element, const Container& container) {
  LoaderContainer::SData& d = container->Data;
  if (IXMLDOMElementPtr margins = SelectElement(element, u"display/margins")) LoadSides(margins, d.Margins, true);
  if (IXMLDOMElementPtr padding = SelectElement(element, u"display/padding")) LoadSides(padding, d.Padding, true);
  if (LoaderIsGridDisplay(d.DisplayType)) {
    if (IXMLDOMElementPtr size = SelectElement(element, u"display/size"))
      LoadSize(size, d.MaxWidth, d.MaxHeight, true);
    if (IXMLDOMElementPtr display = SelectElement(element, u"display")) LoadAlignment(display, d.Align);
  }
  IXMLDOMElementPtr fill = SelectElement(element, u"fill");
  IXMLDOMElementPtr overlay = SelectElement(element, u"overlay");
  IXMLDOMElementPtr mask = SelectElement(element, u"mask");
  IXMLDOMElementPtr border = SelectElement(element, u"border");
  return (!fill || LoadFill(fill, d.Fill)) && (!overlay || LoadOverlay(overlay, d.Overlay, true)) &&
         (!mask || LoadOverlay(mask, d.Mask, false)) && (!border || LoadBorder(border, d.Border));
}

bool VXPrintTemplateLoader::LoadTypeData(IXMLDOMElementPtr element, const Container& container, bool keep) {
  switch (container->GetObjectType()) {
    case VXPrintTemplateBase::eObjectContainerFile: return LoadFileData(element, container, keep);
    case VXPrintTemplateBase::eObjectContainerGraphic: return LoadGraphicData(element, container, keep);
    case VXPrintTemplateBase::eObjectContainerQR:
      return LoadQR(element, static_cast<VXPrintTemplateContainerQR&>(*container), keep);
    case VXPrintTemplateBase::eObjectContainerText:
      return LoadText(element, static_cast<VXPrintTemplateContainerText&>(*container), keep);
    default: return true;
  }
}

// ---------------------------------------------------------------------------
// File and graphic containers

bool VXPrintTemplateLoader::LoadFileData(IXMLDOMElementPtr element, const Container& container, bool keep) {
  auto& file = static_cast<VXPrintTemplateContainerFile&>(*container);
  CString text;
  if (!m_dynamic && GetChildText(element, u"oid", text, true)) {
    unsigned int oid = 0;
    if (!VXXML::ParseInt(text, oid)) {
      LogError(u"Invalid <oid> node for file container.", __LINE__);
      return false;
    }
    file.FileId = oid;
    if (!m_sameDatabase) RelocateFile(element, file.FileId);
  }
  IXMLDOMElementPtr image = SelectElement(element, u"image");
  if ((!image && !keep) || (image && !LoadImage(image, file.ImageData, keep))) {
    LogError(u"Invalid or missing <image> node for container  (type: file)", __LINE__);
    return false;
  }
  return true;
}

void VXPrintTemplateLoader::RelocateFile(IXMLDOMElementPtr element, DWORD& fileId) {
  CString path, serialText, message;
  const bool hasPath = GetChildText(element, u"filename", path, false);
  const bool hasSerial = GetChildText(element, u"media-serial", serialText, false);
  if (!hasPath || !hasSerial) {
    message.Format(u"Cannot relocate file [%lu] because no <filename> and/or <media-serial> node exists", fileId);
    LogWarning(message, __LINE__);
    ++m_relocationFailures;
    return;
  }
  // The template may come from another machine: its path is looked up in
  // the open catalogue only, and nothing at it is opened or asked of the disk.
  // A decimal number cut to 32 bits, as the folder records read theirs.
  CString medium;
  medium.Format(u"%lu", static_cast<DWORD>(_wtoi64(serialText.GetString())));
  UINT found = 0;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (engine && engine->IsOpen()) {
    const CRKURI folder(VXFileSystem::GetPathFromFileName(path), true);
    if (const UINT folderId = engine->Catalog().LookupFolder(folder, CString(), medium))
      found = engine->Catalog().LookupFile(VXFileSystem::GetNameExtFromFileName(path), folderId);
  }
  if (found == 0) {
    message.Format(u"Cannot relocate file [%lu] because '%s' does not exist in the current database.", fileId,
                   path.GetString());
    LogWarning(message, __LINE__);
    ++m_relocationFailures;
    return;
  }
  fileId = found;
  ++m_relocated;
}

bool VXPrintTemplateLoader::LoadGraphicData(IXMLDOMElementPtr element, const Container& container, bool keep) {
  auto& graphic = static_cast<VXPrintTemplateContainerGraphic&>(*container);
  CString name;
  if (GetChildText(element, u"filename", name, keep)) {
    graphic.FileName = name;
  } else if (!keep) {
    LogError(u"container/filename> missing or invalid", __LINE__);
    return false;
  }
  IXMLDOMElementPtr image = SelectElement(element, u"image");
  if ((!image && !keep) || (image && !LoadImage(image, graphic.ImageData, keep))) {
    LogError(u"Invalid or missing <image> node for container (type: graphic)", __LINE__);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rectangles, sides and alignment

bool VXPrintTemplateLoader::LoadRect(IXMLDOMElementPtr element, SPrintRect& rect) {
  return GetChildReal(element, u"left", rect.X, false) && GetChildReal(element, u"top", rect.Y, false) &&
         GetChildReal(element, u"width", rect.Width, false) && GetChildReal(element, u"height", rect.Height, false);
}

bool VXPrintTemplateLoader::LoadSides(IXMLDOMElementPtr element, SPrintEdges& sides, bool optional) {
  sides = SPrintEdges();
  GetChildReal(element, u"left", sides.Left, optional);
  GetChildReal(element, u"top", sides.Top, optional);
  GetChildReal(element, u"right", sides.Right, optional);
  GetChildReal(element, u"bottom", sides.Bottom, optional);
  return true;
}

bool VXPrintTemplateLoader::LoadSize(IXMLDOMElementPtr element, float& width, float& height, bool optional) {
  width = height = 0.0f;
  GetChildReal(element, u"width", width, optional);
  GetChildReal(element, u"height", height, optional);
  return true;
}

bool VXPrintTemplateLoader::LoadPosition(IXMLDOMElementPtr element, float& left, float& top, bool optional) {
  left = top = 0.0f;
  GetChildReal(element, u"left", left, optional);
  GetChildReal(element, u"top", top, optional);
  return true;
}

bool VXPrintTemplateLoader::LoadAlignment(IXMLDOMElementPtr element, DWORD& align) {
  const struct {
    const char16_t* child;
    std::span<const printfile::SName> names;
    DWORD bits;
  } groups[] = {{u"horizontal-align", printfile::kHorizontalAligns, printfile::kHorizontalAlignBits},
                {u"vertical-align", printfile::kVerticalAligns, printfile::kVerticalAlignBits}};
  for (const auto& group : groups) {
    CString text;
    if (!GetChildText(element, group.child, text, true)) continue;
    int code = 0;
    if (!printfile::CodeOf(group.names, text, code)) {
      CString message;
      message.Format(u"Unknown value for <%s> '%s'", group.child, text.GetString());
      LogError(message, __LINE__);
      return false;
    }
    align = (align & ~group.bits) | static_cast<DWORD>(code);
  }
  return true;
}

bool VXPrintTemplateLoader::LoadTextAlign(IXMLDOMElementPtr element, int& value) {
  value = VXPrintTemplateContainerText::eTextLeft;
  CString text;
  if (!GetChildText(element, u"text-align", text, true) || printfile::CodeOf(printfile::kTextAligns, text, value))
    return true;
  CString message;
  message.Format(u"Unknown value for <text-align> '%s'", text.GetString());
  LogError(message, __LINE__);
  return false;
}

// ---------------------------------------------------------------------------
// Fill, overlay, mask and border

bool VXPrintTemplateLoader::LoadFill(IXMLDOMElementPtr element, SPrintFill& fill) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadFill", __LINE__, RK_SOURCE_FILE);
  fill.Reset();
  CString type, message;
  if (!VXXML::HasAttribute(element, u"type", type)) {
    LogError(u"Missing 'type' attribute for <fill>", __LINE__);
    return false;
  }
  if (!printfile::CodeOf(printfile::kFillTypes, type, fill.Type)) {
    message.Format(u"Unknown value for <fill> 'type' attribute: '%s'", type.GetString());
    LogError(message, __LINE__);
    return false;
  }
  switch (fill.Type) {
    case SPrintFill::eSolid:
      if (GetChildText(element, u"color", fill.Color, false) && !fill.Color.IsEmpty()) return true;
      message.Format(u"Invalid color value for <fill>: '%s'", fill.Color.GetString());
      break;
    case SPrintFill::eGraphic:
      if (LoadOverlay(element, fill.Graphic, true)) return true;
      message.Format(u"Invalid graphic data for <fill>: '%s'", u"");
      break;
    case SPrintFill::eGradientH:
    case SPrintFill::eGradientV:
      if (GetChildText(element, u"grad-color-from", fill.GradientFrom, false) && !fill.GradientFrom.IsEmpty() &&
          GetChildText(element, u"grad-color-to", fill.GradientTo, false) && !fill.GradientTo.IsEmpty())
        return true;
      message.Format(u"Invalid color value for <%s>. <grad-color-from> and <grad-color-to> must be specified",
                     type.GetString());
      break;
    default: return true;
  }
  LogError(message, __LINE__);
  return false;
}

bool VXPrintTemplateLoader::LoadOverlay(IXMLDOMElementPtr element, SPrintOverlay& overlay, bool overlayMode) {
  overlay = SPrintOverlay();
  if (!LoadOverlayType(element, overlay, overlayMode)) return false;
  if (!GetChildText(element, u"filename", overlay.FileName, false) || overlay.FileName.IsEmpty()) {
    CString message;
    message.Format(u"Invalid filename value for <overlay>/<mask>: '%s'", overlay.FileName.GetString());
    LogError(message, __LINE__);
    return false;
  }
  return LoadOverlayPlacement(element, overlay);
}

bool VXPrintTemplateLoader::LoadOverlayType(IXMLDOMElementPtr element, SPrintOverlay& overlay, bool overlayMode) {
  CString type, message;
  // An overlay is one unless it says otherwise; a mask must say which.
  overlay.Type = SPrintOverlay::eOverlay;
  const bool hasType = VXXML::HasAttribute(element, u"type", type);
  if (!overlayMode && !hasType) {
    LogError(u"Missing 'type' attribute for <overlay>/<mask>", __LINE__);
    return false;
  }
  if (hasType && !printfile::CodeOf(printfile::kOverlayTypes, type, overlay.Type) && !overlayMode) {
    message.Format(u"Unknown value for <overlay>/<mask> 'type' attribute: '%s'", type.GetString());
    LogError(message, __LINE__);
    return false;
  }
  if (overlayMode && (overlay.Type == SPrintOverlay::eMask || overlay.Type == SPrintOverlay::eAlpha)) {
    message.Format(u"Unsupported value for <overlay> 'type' attribute: '%s'", type.GetString());
    LogError(message, __LINE__);
    return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadOverlayPlacement(IXMLDOMElementPtr element, SPrintOverlay& overlay) {
  const struct {
    const char16_t* child;
    std::span<const printfile::SName> names;
    int* value;
  } choices[] = {{u"align", printfile::kOverlayAligns, &overlay.Align},
                 {u"rotate", printfile::kOverlayRotates, &overlay.Rotate}};
  // A bad name is logged and the rest still read; the step fails at its end.
  bool valid = true;
  for (const auto& choice : choices) {
    CString text;
    if (!GetChildText(element, choice.child, text, false) || printfile::CodeOf(choice.names, text, *choice.value))
      continue;
    CString message;
    message.Format(u"Invalid %s value for <overlay>/<mask>: '%s'", choice.child, text.GetString());
    LogError(message, __LINE__);
    valid = false;
  }
  if (GetChildReal(element, u"opacity", overlay.Opacity, true))
    overlay.Opacity = std::clamp(overlay.Opacity, 0.0f, 1.0f);
  if (GetChildReal(element, u"scale", overlay.Scale, true)) overlay.Scale = std::clamp(overlay.Scale, 0.00001f, 4.0f);
  return valid;
}

bool VXPrintTemplateLoader::LoadBorder(IXMLDOMElementPtr element, SPrintBorder& border) {
  border = SPrintBorder();
  CString type, message;
  if (!VXXML::HasAttribute(element, u"type", type)) {
    LogError(u"Missing 'type' attribute for <border>", __LINE__);
    return false;
  }
  if (type == u"none") return true;
  if (type != u"solid") {
    message.Format(u"Unknown value for <border> 'type' attribute: '%s'", type.GetString());
    LogError(message, __LINE__);
    return false;
  }
  border.Type = SPrintBorder::eSolid;
  if (!GetChildReal(element, u"width", border.Width, false)) return false;
  if (GetChildText(element, u"color", border.Color, false) && !border.Color.IsEmpty()) return true;
  message.Format(u"Invalid value for <border/color> '%s'", border.Color.GetString());
  LogError(message, __LINE__);
  return false;
}

// ---------------------------------------------------------------------------
// Image settings and effects

bool VXPrintTemplateLoader::LoadImage(IXMLDOMElementPtr element, ImageData& data, bool keep) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadImage", __LINE__, RK_SOURCE_FILE);
  if (!keep) data = ImageData();
  if (IXMLDOMElementPtr border = SelectElement(element, u"border")) LoadBorder(border, data.Border);
  LoadAlignment(element, data.Align);
  CString text, message;
  if (GetChildText(element, u"fit-mode", text, true) &&
      !VXPrintTemplateContainerImageBase::FitModeFromText(text, data.FitMode)) {
    message.Format(u"Unknown value for <image/fit-mode> '%s'", text.GetString());
    LogError(message, __LINE__);
    return false;
  }
  if (IXMLDOMElementPtr offset = SelectElement(element, u"offset"))
    LoadPosition(offset, data.OffsetLeft, data.OffsetTop, true);
  if (!LoadImageValues(element, data)) return false;
  data.Effects.Mask = 0;
  IXMLDOMNodeListPtr effects = element->selectNodes(_bstr_t(u"effects/effect"));
  for (LONG i = 0, count = effects->Getlength(); i < count; ++i) {
    IXMLDOMElementPtr effect(effects->Getitem(i));
    if (effect && !LoadEffect(effect, data)) return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadImageValues(IXMLDOMElementPtr element, ImageData& data) {
  const struct {
    const char16_t* child;
    float* value;
  } reals[] = {{u"opacity", &data.Opacity}, {u"scale", &data.Scale}};
  CString text, message;
  for (const auto& real : reals) {
    if (!GetChildText(element, real.child, text, true)) continue;
    double value = 0.0;
    VXXML::ParseDouble(text, value);
    if (value < 0.0 || value > 1.0) {
      message.Format(u"Invalid or out-of-rage value for <image/%s> '%s'", real.child, text.GetString());
      LogError(message, __LINE__);
      return false;
    }
    *real.value = static_cast<float>(value);
  }
  const struct {
    const char16_t* child;
    DWORD bit;
  } flags[] = {{u"dont-grow", VXPrintTemplateContainerImageBase::eImageDontGrow},
               {u"no-cache", VXPrintTemplateContainerImageBase::eImageNoCache}};
  for (const auto& flag : flags) {
    message.Format(u"Invalid value for <image/%s> '%%s'", flag.child);
    if (!LoadFlag(element, flag.child, data.Flags, flag.bit, message.GetString())) return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadEffect(IXMLDOMElementPtr element, ImageData& data) {
  CString type, message;
  int effect = 0;
  VXXML::HasAttribute(element, u"type", type);
  if (!printfile::CodeOf(printfile::kEffects, type, effect)) {
    message.Format(u"Unknown value for 'type' attribute for <image/effect> '%s'", type.GetString());
    LogError(message, __LINE__);
    return false;
  }
  SPrintImageEffects& e = data.Effects;
  double value = 0.0;
  switch (effect) {
    case SPrintImageEffects::eSharpen: return LoadSharpen(element, data);
    case SPrintImageEffects::eHsvAdjust: return LoadHsv(element, data);
    case SPrintImageEffects::eBlur:
      if (!GetChildReal(element, u"strength", value, false)) {
        LogError(u"Invalid image effect opacity value.", __LINE__);
        return false;
      }
      // A strength this small blurs nothing: the effect stays off.
      if (value > 0.000001) {
        e.Mask |= SPrintImageEffects::eBlur;
        e.BlurStrength = value;
      }
      return true;
    default:
      if (!GetChildReal(element, u"angle", value, false) || value < -360.0 || value > 360.0) {
        LogError(u"Invalid image effect rotate angle (0.0 - 360.0)", __LINE__);
        return false;
      }
      e.Mask |= SPrintImageEffects::eRotate;
      e.RotateAngle = value;
      return true;
  }
}

bool VXPrintTemplateLoader::LoadSharpen(IXMLDOMElementPtr element, ImageData& data) {
  double radius = 0.0;
  CString text;
  int percent = 0, threshold = 0;
  if (!GetChildReal(element, u"radius", radius, false) || radius < 0.01) {
    LogError(u"Invalid image effect sharpen radius (>= 0.01)", __LINE__);
    return false;
  }
  if (!GetChildText(element, u"percent", text, false) || !VXXML::ParseInt(text, percent) || percent < 1 ||
      percent > 100) {
    LogError(u"Invalid image effect sharpen percent (1-100)", __LINE__);
    return false;
  }
  if (!GetChildText(element, u"threshold", text, false) || !VXXML::ParseInt(text, threshold) || threshold < 0 ||
      threshold > 100) {
    LogError(u"Invalid image effect sharpen threshold (0 - 100)", __LINE__);
    return false;
  }
  bool lab = false;
  if (GetChildText(element, u"lab-mode", text, false) && !VXXML::ParseBool(text, lab)) lab = false;
  SPrintImageEffects& e = data.Effects;
  e.Mask |= SPrintImageEffects::eSharpen;
  e.SharpenRadius = radius;
  e.SharpenPercent = static_cast<BYTE>(percent);
  e.SharpenThreshold = static_cast<BYTE>(threshold);
  e.SharpenLabMode = lab;
  return true;
}

bool VXPrintTemplateLoader::LoadHsv(IXMLDOMElementPtr element, ImageData& data) {
  SPrintImageEffects& e = data.Effects;
  const struct {
    const char16_t* child;
    short* value;
    const char16_t* message;
  } parts[] = {{u"hue", &e.Hue, u"Invalid image effect usm-adjust hue (-100 - +100)"},
               {u"saturation", &e.Saturation, u"Invalid image effect usm-adjust saturation (-100 - +100)"},
               {u"value", &e.Value, u"Invalid image effect usm-adjust value (-100 - +100)"}};
  int values[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    CString text;
    if (!GetChildText(element, parts[i].child, text, false) || !VXXML::ParseInt(text, values[i]) ||
        values[i] < -100 || values[i] > 100) {
      LogError(parts[i].message, __LINE__);
      return false;
    }
  }
  for (size_t i = 0; i < 3; ++i) *parts[i].value = static_cast<short>(values[i]);
  e.Mask |= SPrintImageEffects::eHsvAdjust;
  return true;
}

// ---------------------------------------------------------------------------
// QR codes and texts

bool VXPrintTemplateLoader::GetContentText(IXMLDOMElementPtr element, CString& content) {
  IXMLDOMElementPtr child = SelectElement(element, u"content");
  if (!child) return false;
  // Every text and CDATA part: a text that held "]]>" may come in several.
  CString text;
  bool any = false;
  for (IXMLDOMNodePtr node = child->GetfirstChild(); node; node = node->GetnextSibling()) {
    const DOMNodeType type = node->GetnodeType();
    if (type != NODE_TEXT && type != NODE_CDATA_SECTION) continue;
    text += node->GetnodeValue().ToString();
    any = true;
  }
  if (any) content = LoaderCrLf(text);
  return any;
}

bool VXPrintTemplateLoader::LoadQR(IXMLDOMElementPtr element, VXPrintTemplateContainerQR& qr, bool keep) {
  if (!keep) qr.ImageData = ImageData();
  GetContentText(element, qr.Content);
  LoadAlignment(element, qr.ImageData.Align);
  return true;
}

bool VXPrintTemplateLoader::LoadText(IXMLDOMElementPtr element, VXPrintTemplateContainerText& text, bool keep) {
  VXPrintTemplateContainerText::STextData& t = text.TextData;
  if (!keep) t = VXPrintTemplateContainerText::STextData();
  GetContentText(element, t.Content);
  if (!LoadFlag(element, u"content-markup", t.Flags, VXPrintTemplateContainerText::eTextContentMarkup,
                u"Invalid boolean value '%s' for <content-markup>"))
    return false;
  CString value;
  int angle = 0;
  if (GetChildText(element, u"angle", value, true)) {
    if (!VXXML::ParseInt(value, angle) || angle % 90 != 0) {
      CString message;
      message.Format(u"Invalid angle <text/angle>. Must be (0,90,180,270): '%s'", value.GetString());
      LogError(message, __LINE__);
      return false;
    }
    t.Angle = angle;
  }
  LoadAlignment(element, t.Align);
  LoadTextAlign(element, t.TextAlign);
  IXMLDOMElementPtr font = SelectElement(element, u"font");
  return !font || LoadFont(font, text, keep);
}

bool VXPrintTemplateLoader::LoadFont(IXMLDOMElementPtr font, VXPrintTemplateContainerText& text, bool keep) {
  VXPrintTemplateContainerText::STextData& t = text.TextData;
  CString value, message;
  if (GetChildText(font, u"family", value, keep)) t.FontFamily = value;
  if (GetChildText(font, u"size", value, keep)) {
    double size = 0.0;
    VXXML::ParseDouble(value, size);
    if (size < 1.0 || size > 999.0) {
      message.Format(u"Invalid <font/size> (1-999): '%s'", value.GetString());
      LogError(message, __LINE__);
      return false;
    }
    t.FontSize = static_cast<float>(size);
  }
  if (GetChildText(font, u"weight", value, keep) && !printfile::CodeOf(printfile::kFontWeights, value, t.FontWeight)) {
    message.Format(u"Invalid <font/weight>: '%s'", value.GetString());
    LogError(message, __LINE__);
    return false;
  }
  if (!LoadFontStyle(font, t.FontStyle)) return false;
  if (GetChildText(font, u"color", value, keep)) t.Color = value;
  return true;
}

bool VXPrintTemplateLoader::LoadFontStyle(IXMLDOMElementPtr font, DWORD& style) {
  CString value;
  if (!GetChildText(font, u"style", value, true)) return true;
  std::vector<CString> parts;
  VXStringHelper::Tokenize(value, parts, u';', u'"', false, false);
  for (CString& part : parts) {
    int bit = 0;
    if (!printfile::CodeOf(printfile::kFontStyles, part.Trim(), bit)) {
      CString message;
      message.Format(u"Invalid <font/style>: '%s'", value.GetString());
      LogError(message, __LINE__);
      return false;
    }
    style |= static_cast<DWORD>(bit);
  }
  return true;
}
