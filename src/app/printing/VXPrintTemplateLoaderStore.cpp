// VXPrintTemplateLoader: the writer of template files, from the document
// down to every container (see VXPrintTemplateLoader.h).
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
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

namespace {

using StoreContainerBase = VXPrintTemplateContainer;

constexpr const char16_t* kStoreRootAttributes =
    u"xmlns:vxrm='http://ns.orvida.org/orvidaprint.xsd' vendor='orvida.org' version='1.0'";

// name="value", the value escaped, after a blank when the list is not empty.
void StoreAddAttribute(CString& attributes, const char16_t* name, const CString& value) {
  if (!attributes.IsEmpty()) attributes += u" ";
  attributes += name;
  attributes += u"=\"";
  attributes += VXXML::EscapeString(value);
  attributes += u"\"";
}

CString StoreTypeAttribute(std::span<const printfile::SName> table, int code) {
  CString attributes;
  StoreAddAttribute(attributes, u"type", printfile::NameOf(table, code));
  return attributes;
}

void StoreReal(VXXMLWriter& writer, const char16_t* name, double value, DWORD decimals = 0) {
  writer.NodeWrite(name, value, nullptr, decimals);
}

void StoreInt(VXXMLWriter& writer, const char16_t* name, __int64 value) { writer.NodeWrite(name, value); }

void StoreLangTexts(VXXMLWriter& writer, const char16_t* name, const std::vector<VXLangString>& list) {
  for (const VXLangString& entry : list) {
    CString attributes;
    StoreAddAttribute(attributes, u"xml:lang", entry.LangID());
    writer.NodeWrite(name, entry.Value().GetString(), attributes.GetString());
  }
}

// The preview list apart with blanks; an entry that holds one, a ';' or a
// quote goes in double quotes, its own quotes doubled.
CString StorePreviewText(const std::vector<CString>& entries) {
  CString text;
  for (const CString& entry : entries) {
    if (!text.IsEmpty()) text += u" ";
    if (entry.IsEmpty() || entry.FindOneOf(u" ;\"\t") >= 0) {
      CString quoted(entry);
      quoted.Replace(u"\"", u"\"\"");
      text += u"\"" + quoted + u"\"";
    } else {
      text += entry;
    }
  }
  return text;
}

bool StoreSidesSet(const SPrintEdges& sides) {
  return sides.Left != 0.0f || sides.Top != 0.0f || sides.Right != 0.0f || sides.Bottom != 0.0f;
}

CRKEngine5* StoreAppEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The document

bool VXPrintTemplateLoader::StoreTemplate(const CString& path, const Document& document, bool pretty,
                                          ProgressCallback callback, void* value) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::StoreTemplate", __LINE__, RK_SOURCE_FILE);
  m_callback = callback;
  m_callbackValue = value;
  bool result = false;
  VXXMLWriter writer;
  if (!document || !writer.CreateFileW(path.GetString(), true, true)) {
    CString message;
    message.Format(u"Failed to create file '%s'", path.GetString());
    LogError(message, __LINE__);
  } else {
    ReportProgress(0);
    writer.SetPretty(pretty);
    try {
      // The file is written aside and moved into place by CloseFile: a
      // failed store leaves the template that was there as it was.
      result = StoreDocument(writer, document);
      if (result && !writer.CloseFile()) {
        CString message;
        message.Format(u"Failed to create file '%s'", path.GetString());
        LogError(message, __LINE__);
        result = false;
      }
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      result = false;
    }
  }
  ReportProgress(100);
  m_callback = nullptr;
  m_callbackValue = nullptr;
  return result;
}

void VXPrintTemplateLoader::ReportProgress(int percent) {
  if (m_callback) m_callback(percent, m_callbackValue);
}

bool VXPrintTemplateLoader::StoreDocument(VXXMLWriter& writer, const Document& document) {
  writer.NodeOpen(u"orvidaprint-document", kStoreRootAttributes);
  StoreHead(writer, document);
  StorePageSize(writer, document);
  StoreGrid(writer, document->Props.Grid);
  StoreDocumentRest(writer, document);
  if (!StorePages(writer, document)) return false;
  writer.NodeClose();
  return true;
}

void VXPrintTemplateLoader::StoreHead(VXXMLWriter& writer, const Document& document) {
  VXPrintTemplateDocument::SProperties& p = document->Props;
  writer.NodeWrite(u"document-type", printfile::NameOf(printfile::kDocumentTypes, p.DocumentType).GetString());
  StoreLangTexts(writer, u"name", p.Names);
  StoreLangTexts(writer, u"description", p.Descriptions);
  StoreLangTexts(writer, u"group", p.Groups);
  StoreLangTexts(writer, u"preview-image", p.PreviewImages);
  if (p.Flags & VXPrintTemplateDocument::eFlagSystemTemplate) writer.NodeWrite(u"system-template", true);
  writer.NodeWrite(u"unit", VXPrintUnitToString(p.Unit).GetString());
  if (p.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) return;
  // Without an open database the document keeps the identifier it has: an
  // empty one would make a static template that no load accepts.
  const CString openId = OpenDatabaseId();
  if (!openId.IsEmpty()) p.DatabaseId = openId;
  writer.NodeWrite(u"database-id", p.DatabaseId.GetString());
}

void VXPrintTemplateLoader::StorePageSize(VXXMLWriter& writer, const Document& document) {
  const VXPrintTemplateDocument::SProperties& p = document->Props;
  if (p.PaperId == 0) {
    writer.NodeOpen(u"page-size", u"type='custom'");
    StoreReal(writer, u"width", p.Width, 2);
    StoreReal(writer, u"height", p.Height, 2);
  } else {
    writer.NodeOpen(u"page-size", u"type='named'");
    const SPrintPaperSize* paper = ::FindPaperSize(p.PaperId);
    writer.NodeWrite(u"name", paper ? paper->lpszName : u"A4");
  }
  writer.NodeWrite(u"orientation", printfile::NameOf(printfile::kOrientations, p.Orientation).GetString());
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreGrid(VXXMLWriter& writer, const SPrintGrid& grid) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::StoreGrid", __LINE__, RK_SOURCE_FILE);
  writer.NodeOpen(u"grid");
  writer.NodeWrite(u"rows", grid.Rows);
  writer.NodeWrite(u"columns", grid.Columns);
  StoreReal(writer, u"row-spacing", grid.RowSpacing, 4);
  StoreReal(writer, u"col-spacing", grid.ColSpacing, 4);
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreDocumentRest(VXXMLWriter& writer, const Document& document) {
  const VXPrintTemplateDocument::SProperties& p = document->Props;
  writer.NodeOpen(u"snap");
  StoreReal(writer, u"width", p.SnapWidth);
  StoreReal(writer, u"height", p.SnapHeight);
  writer.NodeClose();
  if (!p.SortProfile.IsEmpty()) writer.NodeWrite(u"sortprofile", p.SortProfile.GetString());
  writer.NodeOpen(u"preview");
  if (!p.PreviewPages.empty()) writer.NodeWrite(u"pages", StorePreviewText(p.PreviewPages).GetString());
  writer.NodeClose();
  writer.NodeOpen(u"properties");
  for (const auto& [name, value] : p.Properties) {
    CString attributes;
    StoreAddAttribute(attributes, u"name", name);
    writer.NodeWrite(u"property", value.GetString(), attributes.GetString());
  }
  writer.NodeClose();
}

// ---------------------------------------------------------------------------
// Sections and pages

bool VXPrintTemplateLoader::StorePages(VXXMLWriter& writer, const Document& document) {
  const VXPrintTemplateDocument::SProperties& p = document->Props;
  writer.NodeOpen(u"pages");
  m_pagesToWrite = 0;
  m_pagesWritten = 0;
  for (const auto& section : p.Sections)
    m_pagesToWrite += static_cast<UINT>(std::count_if(section.Pages.begin(), section.Pages.end(),
                                                      [](const Page& page) { return page != nullptr; }));
  bool stored = true;
  if (p.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) {
    using D = VXPrintTemplateDocument;
    for (int index : {D::eSectionFrontCover, D::eSectionGroupHeader, D::eSectionGroupPage, D::eSectionGroupFooter,
                      D::eSectionBackCover})
      if (!(stored = StoreSection(writer, document, index))) break;
  } else {
    stored = StoreSection(writer, document, VXPrintTemplateDocument::eSectionPages);
  }
  writer.NodeClose();
  return stored;
}

bool VXPrintTemplateLoader::StoreSection(VXXMLWriter& writer, const Document& document, int index) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::StoreSection", __LINE__, RK_SOURCE_FILE);
  const VXPrintTemplateDocument::SSection& section = document->Props.Sections[static_cast<size_t>(index)];
  const bool own = index != VXPrintTemplateDocument::eSectionPages;
  if (own) writer.NodeOpen(printfile::NameOf(printfile::kSections, index).GetString());
  if (section.Flow != VXPrintTemplateDocument::eFlowDefault)
    writer.NodeWrite(u"flow", printfile::NameOf(printfile::kFlows, section.Flow).GetString());
  bool stored = true;
  for (const Page& page : section.Pages) {
    if (!page) continue;
    if (!(stored = StorePage(writer, document, page))) break;
    PageWritten();
  }
  if (own) writer.NodeClose();
  return stored;
}

void VXPrintTemplateLoader::PageWritten() {
  ++m_pagesWritten;
  ReportProgress(static_cast<int>(m_pagesWritten * 100 / std::max<UINT>(1, m_pagesToWrite)));
}

bool VXPrintTemplateLoader::StorePage(VXXMLWriter& writer, const Document& document, const Page& page) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::StorePage", __LINE__, RK_SOURCE_FILE);
  const VXPrintTemplatePage::SPageData& d = page->Data;
  CString attributes;
  if (!d.Name.IsEmpty()) StoreAddAttribute(attributes, u"name", d.Name);
  if (!d.Extends.IsEmpty()) StoreAddAttribute(attributes, u"extends", d.Extends);
  writer.NodeOpen(u"page", attributes.IsEmpty() ? nullptr : attributes.GetString());
  StorePageSettings(writer, page);
  writer.NodeOpen(u"background");
  StoreFill(writer, d.Background);
  writer.NodeClose();
  writer.NodeOpen(u"containers");
  for (const Container& container : page->Containers) {
    // The fill copies are made again by the next load.
    if (!container || (container->Data.Flags & StoreContainerBase::eFlagGenerated)) continue;
    if (!StoreContainer(writer, document, container)) return false;
  }
  writer.NodeClose();
  writer.NodeClose();
  return true;
}

void VXPrintTemplateLoader::StorePageSettings(VXXMLWriter& writer, const Page& page) {
  const VXPrintTemplatePage::SPageData& d = page->Data;
  if (!d.Description.IsEmpty()) writer.NodeWrite(u"description", d.Description.GetString());
  if (!d.Hidden.IsEmpty()) writer.NodeWrite(u"hidden", d.Hidden.GetString());
  if (d.Flags & VXPrintTemplatePage::eFlagConsumesFile) writer.NodeWrite(u"consumes-file", true);
  if (d.Flags & VXPrintTemplatePage::eFlagOwnGrid) StoreGrid(writer, d.Grid);
  const bool mirror = (d.Flags & VXPrintTemplatePage::eFlagMirrorMargins) != 0;
  if (!StoreSidesSet(d.Margins) && !mirror) return;
  writer.NodeOpen(u"margins");
  const struct {
    const char16_t* name;
    float value;
  } sides[] = {{u"left", d.Margins.Left}, {u"top", d.Margins.Top}, {u"right", d.Margins.Right},
               {u"bottom", d.Margins.Bottom}};
  for (const auto& side : sides)
    if (side.value != 0.0f) StoreReal(writer, side.name, side.value);
  if (mirror) writer.NodeWrite(u"mirror-margins", true);
  writer.NodeClose();
}

// ---------------------------------------------------------------------------
// Containers

bool VXPrintTemplateLoader::StoreContainer(VXXMLWriter& writer, const Document& document, const Container& container) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::StoreContainer", __LINE__, RK_SOURCE_FILE);
  const StoreContainerBase::SData& d = container->Data;
  CString attributes;
  if (!d.Name.IsEmpty()) StoreAddAttribute(attributes, u"name", d.Name);
  if (!d.Extends.IsEmpty()) StoreAddAttribute(attributes, u"extends", d.Extends);
  StoreAddAttribute(attributes, u"type", printfile::NameOf(printfile::kContainerTypes, container->GetObjectType()));
  writer.NodeOpen(u"container", attributes.GetString());
  if (!d.Description.IsEmpty()) writer.NodeWrite(u"description", d.Description.GetString());
  if (!d.Hidden.IsEmpty()) writer.NodeWrite(u"hidden", d.Hidden.GetString());
  StoreDisplay(writer, *container);
  StoreContainerFlags(writer, document, *container);
  StoreFill(writer, d.Fill);
  if (d.Overlay.Type != SPrintOverlay::eNone) StoreOverlay(writer, d.Overlay, u"overlay");
  if (d.Mask.Type != SPrintOverlay::eNone) StoreOverlay(writer, d.Mask, u"mask");
  StoreBorder(writer, d.Border);
  if (d.LinkType != StoreContainerBase::eLinkDefault) {
    writer.NodeWrite(u"link-type", printfile::NameOf(printfile::kLinkTypes, d.LinkType).GetString());
    if (d.LinkType == StoreContainerBase::eLinkNamed) writer.NodeWrite(u"link-name", d.LinkName.GetString());
    if (d.LinkType == StoreContainerBase::eLinkOid) writer.NodeWrite(u"link-oid", d.LinkOid);
  }
  StoreTypeData(writer, document, container);
  writer.NodeClose();
  return true;
}

void VXPrintTemplateLoader::StoreDisplay(VXXMLWriter& writer, const VXPrintTemplateContainer& container) {
  const StoreContainerBase::SData& d = container.Data;
  writer.NodeOpen(u"display", StoreTypeAttribute(printfile::kDisplayTypes, d.DisplayType).GetString());
  const bool grid = d.DisplayType != StoreContainerBase::eDisplayAbsolute;
  if (grid) {
    writer.NodeWrite(u"grid-row", d.GridRow + 1);
    writer.NodeWrite(u"grid-col", d.GridCol + 1);
    if (d.GridRowSpan > 1) writer.NodeWrite(u"grid-rowspan", d.GridRowSpan);
    if (d.GridColSpan > 1) writer.NodeWrite(u"grid-colspan", d.GridColSpan);
  } else {
    writer.NodeOpen(u"rect");
    StoreReal(writer, u"left", d.Rect.X);
    StoreReal(writer, u"top", d.Rect.Y);
    StoreReal(writer, u"width", d.Rect.Width);
    StoreReal(writer, u"height", d.Rect.Height);
    writer.NodeClose();
  }
  if (StoreSidesSet(d.Margins)) StoreSides(writer, u"margins", d.Margins);
  if (StoreSidesSet(d.Padding)) StoreSides(writer, u"padding", d.Padding);
  if (grid) {
    if (d.MaxWidth != 0.0f || d.MaxHeight != 0.0f) {
      writer.NodeOpen(u"size");
      StoreReal(writer, u"width", d.MaxWidth);
      StoreReal(writer, u"height", d.MaxHeight);
      writer.NodeClose();
    }
    StoreAlignment(writer, d.Align);
  }
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreSides(VXXMLWriter& writer, const char16_t* name, const SPrintEdges& sides) {
  writer.NodeOpen(name);
  StoreReal(writer, u"left", sides.Left);
  StoreReal(writer, u"top", sides.Top);
  StoreReal(writer, u"right", sides.Right);
  StoreReal(writer, u"bottom", sides.Bottom);
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreContainerFlags(VXXMLWriter& writer, const Document& document,
                                                const VXPrintTemplateContainer& container) {
  const DWORD flags = container.Data.Flags;
  const bool system = (document->Props.Flags & VXPrintTemplateDocument::eFlagSystemTemplate) != 0;
  const struct {
    const char16_t* name;
    DWORD bit;
    bool written;
  } entries[] = {{u"consumes-file", StoreContainerBase::eFlagConsumesFile, true},
                 {u"auto-suppress", StoreContainerBase::eFlagAutoSuppress, true},
                 {u"move-locked", StoreContainerBase::eFlagMoveLocked, true},
                 {u"locked", StoreContainerBase::eFlagLocked, true},
                 {u"placeholder", StoreContainerBase::eFlagPlaceholder, system}};
  for (const auto& entry : entries)
    if (entry.written && (flags & entry.bit)) writer.NodeWrite(entry.name, true);
}

void VXPrintTemplateLoader::StoreTypeData(VXXMLWriter& writer, const Document& document, const Container& container) {
  switch (container->GetObjectType()) {
    case VXPrintTemplateBase::eObjectContainerFile: StoreFileData(writer, document, container); break;
    case VXPrintTemplateBase::eObjectContainerGraphic: {
      const auto& graphic = static_cast<const VXPrintTemplateContainerGraphic&>(*container);
      writer.NodeWrite(u"filename", graphic.FileName.GetString());
      StoreImage(writer, graphic.ImageData);
      break;
    }
    case VXPrintTemplateBase::eObjectContainerQR: {
      // The alignment is written too, so that a save keeps it.
      const auto& qr = static_cast<const VXPrintTemplateContainerQR&>(*container);
      writer.NodeWriteCDATA(u"content", qr.Content.GetString(), nullptr, true);
      StoreAlignment(writer, qr.ImageData.Align);
      break;
    }
    case VXPrintTemplateBase::eObjectContainerText:
      StoreText(writer, static_cast<const VXPrintTemplateContainerText&>(*container));
      break;
    default: break;
  }
}

void VXPrintTemplateLoader::StoreFileData(VXXMLWriter& writer, const Document& document, const Container& container) {
  const auto& file = static_cast<const VXPrintTemplateContainerFile&>(*container);
  if (document->Props.DocumentType != VXPrintTemplateDocument::eDocumentDynamic && file.FileId != 0) {
    writer.NodeWrite(u"oid", file.FileId);
    CRKEngine5* engine = StoreAppEngine();
    CRKFolder5 folder;
    CRKURI location;
    if (engine && engine->IsOpen() && engine->GetFolder(engine->GetFileFolder(file.FileId), &folder) == rk::kEngineSuccess &&
        engine->GetFileURI(file.FileId, location) == rk::kEngineSuccess) {
      writer.NodeWrite(u"filename", location.WindowsPath().c_str());
      writer.NodeWrite(u"media-serial", folder.MediaSerial().GetString());
    }
  }
  StoreImage(writer, file.ImageData);
}

void VXPrintTemplateLoader::StoreText(VXXMLWriter& writer, const VXPrintTemplateContainerText& text) {
  const VXPrintTemplateContainerText::STextData& t = text.TextData;
  writer.NodeWriteCDATA(u"content", t.Content.GetString(), nullptr, true);
  if (t.Flags & VXPrintTemplateContainerText::eTextContentMarkup) writer.NodeWrite(u"content-markup", true);
  if (t.Angle != 0) StoreInt(writer, u"angle", t.Angle);
  StoreAlignment(writer, t.Align);
  const CString textAlign = printfile::NameOf(printfile::kTextAligns, t.TextAlign);
  if (!textAlign.IsEmpty()) writer.NodeWrite(u"text-align", textAlign.GetString());
  writer.NodeOpen(u"font");
  writer.NodeWrite(u"family", t.FontFamily.GetString());
  StoreReal(writer, u"size", t.FontSize);
  writer.NodeWrite(u"weight", printfile::NameOf(printfile::kFontWeights, t.FontWeight).GetString());
  writer.NodeWrite(u"color", t.Color.GetString());
  CString style;
  for (const printfile::SName& entry : printfile::kFontStyles) {
    if (entry.code == 0 || (t.FontStyle & static_cast<DWORD>(entry.code)) == 0) continue;
    if (!style.IsEmpty()) style += u";";
    style += entry.text;
  }
  writer.NodeWrite(u"style", style.GetString());
  writer.NodeClose();
}

// ---------------------------------------------------------------------------
// Fill, overlay, border, image and alignment

void VXPrintTemplateLoader::StoreFill(VXXMLWriter& writer, const SPrintFill& fill) {
  writer.NodeOpen(u"fill", StoreTypeAttribute(printfile::kFillTypes, fill.Type).GetString());
  switch (fill.Type) {
    case SPrintFill::eSolid: writer.NodeWrite(u"color", fill.Color.GetString()); break;
    case SPrintFill::eGraphic: StoreOverlay(writer, fill.Graphic, nullptr); break;
    case SPrintFill::eGradientH:
    case SPrintFill::eGradientV:
      writer.NodeWrite(u"grad-color-from", fill.GradientFrom.GetString());
      writer.NodeWrite(u"grad-color-to", fill.GradientTo.GetString());
      break;
    default: break;
  }
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreOverlay(VXXMLWriter& writer, const SPrintOverlay& overlay, const char16_t* name) {
  if (name) writer.NodeOpen(name, StoreTypeAttribute(printfile::kOverlayTypes, overlay.Type).GetString());
  writer.NodeWrite(u"filename", overlay.FileName.GetString());
  writer.NodeWrite(u"align", printfile::NameOf(printfile::kOverlayAligns, overlay.Align).GetString());
  writer.NodeWrite(u"rotate", printfile::NameOf(printfile::kOverlayRotates, overlay.Rotate).GetString());
  StoreReal(writer, u"opacity", overlay.Opacity);
  StoreReal(writer, u"scale", overlay.Scale);
  if (name) writer.NodeClose();
}

void VXPrintTemplateLoader::StoreBorder(VXXMLWriter& writer, const SPrintBorder& border) {
  if (border.Type == SPrintBorder::eNone) return;
  writer.NodeOpen(u"border", u"type=\"solid\"");
  StoreReal(writer, u"width", border.Width);
  writer.NodeWrite(u"color", border.Color.GetString());
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreImage(VXXMLWriter& writer, const ImageData& data) {
  writer.NodeOpen(u"image");
  StoreAlignment(writer, data.Align);
  writer.NodeWrite(u"fit-mode", VXPrintTemplateContainerImageBase::FitModeToText(data.FitMode).GetString());
  StoreReal(writer, u"opacity", data.Opacity);
  StoreReal(writer, u"scale", data.Scale);
  writer.NodeWrite(u"dont-grow", (data.Flags & VXPrintTemplateContainerImageBase::eImageDontGrow) != 0);
  writer.NodeWrite(u"no-cache", (data.Flags & VXPrintTemplateContainerImageBase::eImageNoCache) != 0);
  if (data.OffsetLeft != 0.0f || data.OffsetTop != 0.0f) {
    writer.NodeOpen(u"offset");
    if (data.OffsetLeft != 0.0f) StoreReal(writer, u"left", data.OffsetLeft);
    if (data.OffsetTop != 0.0f) StoreReal(writer, u"top", data.OffsetTop);
    writer.NodeClose();
  }
  StoreBorder(writer, data.Border);
  if (data.Effects.Mask != 0) StoreEffects(writer, data.Effects);
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreEffects(VXXMLWriter& writer, const SPrintImageEffects& e) {
  writer.NodeOpen(u"effects");
  for (const printfile::SName& effect : printfile::kEffects) {
    if ((e.Mask & static_cast<DWORD>(effect.code)) == 0) continue;
    writer.NodeOpen(u"effect", StoreTypeAttribute(printfile::kEffects, effect.code).GetString());
    switch (effect.code) {
      case SPrintImageEffects::eSharpen:
        StoreReal(writer, u"radius", e.SharpenRadius);
        StoreInt(writer, u"percent", e.SharpenPercent);
        StoreInt(writer, u"threshold", e.SharpenThreshold);
        writer.NodeWrite(u"lab-mode", e.SharpenLabMode);
        break;
      case SPrintImageEffects::eBlur: StoreReal(writer, u"strength", e.BlurStrength); break;
      case SPrintImageEffects::eHsvAdjust:
        StoreInt(writer, u"hue", e.Hue);
        StoreInt(writer, u"saturation", e.Saturation);
        StoreInt(writer, u"value", e.Value);
        break;
      default: StoreReal(writer, u"angle", e.RotateAngle); break;
    }
    writer.NodeClose();
  }
  writer.NodeClose();
}

void VXPrintTemplateLoader::StoreAlignment(VXXMLWriter& writer, DWORD align) {
  writer.NodeWrite(u"horizontal-align",
                   printfile::NameOf(printfile::kHorizontalAligns, static_cast<int>(align & printfile::kHorizontalAlignBits))
                       .GetString());
  writer.NodeWrite(u"vertical-align",
                   printfile::NameOf(printfile::kVerticalAligns, static_cast<int>(align & printfile::kVerticalAlignBits))
                       .GetString());
}
