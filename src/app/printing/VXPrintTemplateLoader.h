#pragma once
// VXPrintTemplateLoader: reads a print template file (".rkptx", XML) into a
// template document, its pages and their containers, and writes a document
// back. The file as a whole, the document's elements and the pages are in
// VXPrintTemplateLoader.cpp, the container elements in
// VXPrintTemplateLoaderContainers.cpp, the writer in
// VXPrintTemplateLoaderStore.cpp; the names of the file's values in
// VXPrintTemplateFileNames.h.
//
// A template may come from anyone: loading reads no file that it names.
// The XML layer loads no DTD, entity or network resource; a file container's
// path is only looked up in the open catalogue, never on the disk; a chain of
// `extends` is followed by name with a visited set and a depth limit, so a
// page that extends itself ends the load instead of the stack; counts are
// checked before they place anything (grid lines 1 to 999, spans and
// positions clipped to the grid).
//
// Texts keep their characters: a `content` is read from all its text and
// CDATA parts (one holding "]]>" is written escaped, as the XML writer does),
// its line feeds as CR LF.
//
// Each user makes its own loader for one or two calls, on one thread. The
// load state (dynamic, same database, relocation counters) describes the
// last load and is reset by the next; the DOM document lives only during a
// load.
//
// Error rule: every operation answers false after logging why (to the log
// given, nothing when it is null); nothing is thrown to the caller. A failed
// load leaves the document with what was read up to the failure.
#include <map>
#include <memory>
#include <vector>

#include "base/VXLangString.h"
#include "src/app/printing/VXPrintTemplateContainerImageBase.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/XmlDom.h"

class CRKVarContext;
class CTZLLogfile;
class VXPrintTemplateContainerQR;
class VXPrintTemplateContainerText;
class VXPrintTemplateDocument;
class VXPrintTemplatePage;
class VXPrintVarContext;
class VXXMLWriter;

class VXPrintTemplateLoader : public CObject {
 public:
  // The percentage written so far (0 to 100) and the caller's value.
  using ProgressCallback = void (*)(int percent, void* value);
  // The longest chain of `extends` a page follows.
  static constexpr int kMaxExtendsDepth = 64;

  // The log is not owned and may be null.
  explicit VXPrintTemplateLoader(CTZLLogfile* log);
  ~VXPrintTemplateLoader() override;
  VXPrintTemplateLoader(const VXPrintTemplateLoader&) = delete;
  VXPrintTemplateLoader& operator=(const VXPrintTemplateLoader&) = delete;

  // Replaces the document's content with the template in the file.
  virtual bool LoadTemplate(const CString& path, const std::shared_ptr<VXPrintTemplateDocument>& document);
  // Writes the document to the file (written aside, then moved into place;
  // a failed write removes it). The callback, when given, hears 0, the
  // share of pages written after each page, and 100 at the end in every case.
  virtual bool StoreTemplate(const CString& path, const std::shared_ptr<VXPrintTemplateDocument>& document,
                             bool pretty, ProgressCallback callback, void* value);
  // Only the document type, system-template flag, database identifier and
  // the name, description, group and preview-image lists.
  virtual bool LoadTemplateCoreInfo(const CString& path, const std::shared_ptr<VXPrintTemplateDocument>& document);
  virtual bool InnerLoadTemplateCoreInfo(IXMLDOMElementPtr root,
                                         const std::shared_ptr<VXPrintTemplateDocument>& document);

  // The last load: a dynamic template, or a static one of the open database.
  bool IsSameDatabase() const { return m_sameDatabase; }
  // File containers of the last load found again by path and medium, and not found.
  UINT GetRelocated() const { return m_relocated; }
  UINT GetRelocationFailures() const { return m_relocationFailures; }

 private:
  using Document = std::shared_ptr<VXPrintTemplateDocument>;
  using Page = std::shared_ptr<VXPrintTemplatePage>;
  using Container = std::shared_ptr<VXPrintTemplateContainer>;
  using ImageData = VXPrintTemplateContainerImageBase::SImageData;

  // ---- the file and the document (VXPrintTemplateLoader.cpp)
  void StartLoad(const Document& document);
  bool OpenXMLDocument(const CString& path);
  void ReleaseXMLDocument();
  bool LoadTemplateSteps(const Document& document);
  void LoadDocumentType(IXMLDOMElementPtr root, const Document& document);
  bool LoadDatabaseId(IXMLDOMElementPtr root, const Document& document);
  bool LoadLangLists(IXMLDOMElementPtr root, const Document& document);
  // Inside a catch block only: the exception being handled, logged (a DOM
  // error with its text).
  void LogReadException(int line);
  bool LoadUnit(IXMLDOMElementPtr root, const Document& document);
  bool LoadProperties(IXMLDOMElementPtr element, const Document& document);
  bool LoadPageSize(IXMLDOMElementPtr root, const Document& document);
  bool LoadNamedPageSize(IXMLDOMElementPtr size, const Document& document);
  bool LoadGrid(IXMLDOMElementPtr parent, SPrintGrid& grid);
  bool LoadGridLines(IXMLDOMElementPtr grid, const char16_t* child, DWORD& lines);
  void LoadDocumentRest(IXMLDOMElementPtr root, const Document& document);
  bool LoadPages(IXMLDOMElementPtr element, const Document& document);
  bool LoadSection(IXMLDOMElementPtr element, int index, const Document& document);
  // chain: the `extends` names followed to reach this element.
  bool LoadPage(IXMLDOMElementPtr element, const Document& document, const Page& page,
                std::vector<CString>& chain);
  bool LoadPageSettings(IXMLDOMElementPtr element, const Page& page);
  bool LoadPageBackground(IXMLDOMElementPtr element, const Page& page);
  // The first element of the file whose `name` is the text, null when none.
  IXMLDOMElementPtr FindNamedElement(const CString& name);
  // False, with the cycle logged, when the name is already in the chain or
  // the chain is at its longest.
  bool EnterExtends(const CString& name, std::vector<CString>& chain);

  // ---- reading helpers (VXPrintTemplateLoader.cpp)
  bool GetChildText(IXMLDOMElementPtr element, const CString& path, CString& text, bool optional);
  bool GetLangTexts(IXMLDOMElementPtr element, const CString& name, std::vector<VXLangString>& list,
                    bool optional);
  // The element the path selects below the element; null when none.
  static IXMLDOMElementPtr SelectElement(IXMLDOMElementPtr element, const CString& path);
  // Each a present child's value: false, with value untouched, when absent.
  bool GetChildReal(IXMLDOMElementPtr element, const CString& path, float& value, bool optional);
  bool GetChildReal(IXMLDOMElementPtr element, const CString& path, double& value, bool optional);
  // A present, valid boolean: 1; absent: 0; not a boolean: -1 (text holds it).
  int GetChildBool(IXMLDOMElementPtr element, const CString& path, bool& value, CString& text);
  // Sets or clears the bit by a present boolean child; false, with the
  // message (a format with %s for the text) logged, for another text.
  bool LoadFlag(IXMLDOMElementPtr element, const CString& path, DWORD& flags, DWORD bit, const char16_t* message);
  void LogError(const CString& text, int line);
  void LogWarning(const CString& text, int line);
  CString OpenDatabaseId() const;

  // ---- containers (VXPrintTemplateLoaderContainers.cpp)
  bool LoadContainers(IXMLDOMElementPtr element, const Page& page);
  bool LoadContainer(IXMLDOMElementPtr element, const Page& page);
  bool LoadContainerData(IXMLDOMElementPtr element, const Container& container, const Page& page, bool keep);
  bool LoadDisplay(IXMLDOMElementPtr element, const Container& container, const Page& page, bool keep);
  bool LoadGridPlace(IXMLDOMElementPtr display, const Container& container, const Page& page, bool keep);
  bool LoadContainerFlags(IXMLDOMElementPtr element, const Container& container);
  bool LoadLink(IXMLDOMElementPtr element, const Container& container, bool keep);
  bool LoadLooks(IXMLDOMElementPtr element, const Container& container);
  bool LoadTypeData(IXMLDOMElementPtr element, const Container& container, bool keep);
  bool LoadFileData(IXMLDOMElementPtr element, const Container& container, bool keep);
  void RelocateFile(IXMLDOMElementPtr element, DWORD& fileId);
  bool LoadGraphicData(IXMLDOMElementPtr element, const Container& container, bool keep);
  bool LoadRect(IXMLDOMElementPtr element, SPrintRect& rect);
  bool LoadSides(IXMLDOMElementPtr element, SPrintEdges& sides, bool optional);
  bool LoadSize(IXMLDOMElementPtr element, float& width, float& height, bool optional);
  bool LoadPosition(IXMLDOMElementPtr element, float& left, float& top, bool optional);
  bool LoadAlignment(IXMLDOMElementPtr element, DWORD& align);
  bool LoadTextAlign(IXMLDOMElementPtr element, int& value);
  bool LoadFill(IXMLDOMElementPtr element, SPrintFill& fill);
  bool LoadOverlay(IXMLDOMElementPtr element, SPrintOverlay& overlay, bool overlayMode);
  bool LoadOverlayType(IXMLDOMElementPtr element, SPrintOverlay& overlay, bool overlayMode);
  bool LoadOverlayPlacement(IXMLDOMElementPtr element, SPrintOverlay& overlay);
  bool LoadBorder(IXMLDOMElementPtr element, SPrintBorder& border);
  bool LoadImage(IXMLDOMElementPtr element, ImageData& data, bool keep);
  bool LoadImageValues(IXMLDOMElementPtr element, ImageData& data);
  bool LoadEffect(IXMLDOMElementPtr element, ImageData& data);
  bool LoadSharpen(IXMLDOMElementPtr element, ImageData& data);
  bool LoadHsv(IXMLDOMElementPtr element, ImageData& data);
  bool LoadQR(IXMLDOMElementPtr element, VXPrintTemplateContainerQR& qr, bool keep);
  bool LoadText(IXMLDOMElementPtr element, VXPrintTemplateContainerText& text, bool keep);
  bool LoadFont(IXMLDOMElementPtr font, VXPrintTemplateContainerText& text, bool keep);
  bool LoadFontStyle(IXMLDOMElementPtr font, DWORD& style);
  // A `content` child's text, every text and CDATA part joined, line feeds
  // as CR LF; false when there is none.
  static bool GetContentText(IXMLDOMElementPtr element, CString& content);

  // ---- the writer (VXPrintTemplateLoaderStore.cpp)
  bool StoreDocument(VXXMLWriter& writer, const Document& document);
  void StoreHead(VXXMLWriter& writer, const Document& document);
  void StorePageSize(VXXMLWriter& writer, const Document& document);
  void StoreDocumentRest(VXXMLWriter& writer, const Document& document);
  bool StorePages(VXXMLWriter& writer, const Document& document);
  bool StoreSection(VXXMLWriter& writer, const Document& document, int index);
  bool StorePage(VXXMLWriter& writer, const Document& document, const Page& page);
  void StorePageSettings(VXXMLWriter& writer, const Page& page);
  void StoreGrid(VXXMLWriter& writer, const SPrintGrid& grid);
  void PageWritten();
  bool StoreContainer(VXXMLWriter& writer, const Document& document, const Container& container);
  void StoreDisplay(VXXMLWriter& writer, const VXPrintTemplateContainer& container);
  void StoreContainerFlags(VXXMLWriter& writer, const Document& document, const VXPrintTemplateContainer& container);
  void StoreTypeData(VXXMLWriter& writer, const Document& document, const Container& container);
  void StoreFileData(VXXMLWriter& writer, const Document& document, const Container& container);
  void StoreText(VXXMLWriter& writer, const VXPrintTemplateContainerText& text);
  void StoreFill(VXXMLWriter& writer, const SPrintFill& fill);
  void StoreOverlay(VXXMLWriter& writer, const SPrintOverlay& overlay, const char16_t* name);
  void StoreBorder(VXXMLWriter& writer, const SPrintBorder& border);
  void StoreImage(VXXMLWriter& writer, const ImageData& data);
  void StoreEffects(VXXMLWriter& writer, const SPrintImageEffects& effects);
  void StoreAlignment(VXXMLWriter& writer, DWORD align);
  void StoreSides(VXXMLWriter& writer, const char16_t* name, const SPrintEdges& sides);
  void ReportProgress(int percent);

  CTZLLogfile* m_log = nullptr;
  CString m_path;
  bool m_dynamic = false;
  IXMLDOMDocument2Ptr m_xml;
  bool m_sameDatabase = true;
  UINT m_relocated = 0;
  UINT m_relocationFailures = 0;
  std::unique_ptr<CRKVarContext> m_varContext;
  VXPrintVarContext* m_printVars = nullptr;  // held by m_varContext
  ProgressCallback m_callback = nullptr;
  void* m_callbackValue = nullptr;
  UINT m_pagesToWrite = 0;
  UINT m_pagesWritten = 0;
  // The document being loaded, for the container steps.
  Document m_document;
  // The first element of each `name` in the file, made at the first
  // `extends` of a load.
  std::map<CString, IXMLDOMElementPtr> m_named;
  bool m_namedBuilt = false;
};
