#pragma once
// VXPrintVarContext: the "Print." variables of print templates: the folders
// of the templates, the template itself and its properties ("Print.Property."
// + name), and the page, section, group, file, container and process the
// print engine is at. Names with a marker ("Group:", "Page:", "Container:",
// "ContainerName:") followed by a selector and an inner variable are made on
// demand and read the inner variable for the file the selector picks, e.g.
// {Print.Page:next.File.Name}.
//
// Lives in a variable bundle under the print flag; the engine that owns the
// bundle keeps it current. One thread at a time; nothing throws. A selector
// that finds no file, or an inner variable that does not expand, leaves the
// variable null.
#include <memory>

#include "engine/query/RKVarParser.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKVarContext;
class VXPrintEngine;
class VXPrintEngineGroup;
class VXPrintPage;
class VXPrintTemplateContainer;
class VXPrintTemplateDocument;

class VXPrintVarContext : public CRKVarParserContext {
 public:
  static constexpr int kContextID = 50000;
  enum EVars : int {
    eVarSystemTemplates = 50000,
    eVarUserTemplates,
    eVarSystemResources,
    eVarTemplateFileName,
    eVarTemplateType,
    eVarTemplatePath,
    eVarTemplateFolder,
    eVarTemplateName,
    eVarTemplateDescription,
    eVarTemplateCreated,
    eVarTemplateLastSaved,
    eVarTemplatePageWidth,
    eVarTemplatePageHeight,
    eVarTemplatePageOrientation,
    eVarTemplateUnit,
    eVarFirstProperty = 50015,
    eVarLastProperty = 60014,
    eVarPageNumber = 60016,
    eVarPageNumberPrinted,
    eVarTotalPages,
    eVarDocumentFiles,
    eVarDocumentFilesUnique,
    eVarPageOrientation,
    eVarPageOdd,
    eVarPageEven,
    eVarPageName,
    eVarPageDescription,
    eVarPageFiles,
    eVarPageFilesUnique,
    eVarSectionType,
    eVarSectionTypeName,
    eVarSectionPageNumber,
    eVarSectionTotalPages,
    eVarGroupIndex,
    eVarGroupName,
    eVarGroupPageNumber,
    eVarGroupTotalPages,
    eVarGroupLevel,
    eVarFileIndex,
    eVarFilePageIndex,
    eVarFileHasNext,
    eVarFileNotHasNext,
    eVarContainerDataSource,
    eVarContainerConsumedOid,
    eVarContainerName,
    eVarContainerWidth,
    eVarContainerHeight,
    eVarContainerWidthPixel,
    eVarContainerHeightPixel,
    eVarContainerColumn,
    eVarContainerRow,
    eVarContainerColumnOdd,
    eVarContainerColumnEven,
    eVarContainerRowOdd,
    eVarContainerRowEven,
    eVarContainerZOrder,
    eVarFillPage,
    eVarRegularPage,
    eVarOutputFolder,
    eVarOutputFileName,
    eVarDpiHorizontal,
    eVarDpiVertical,
    eVarDateTime,
  };
  // Where the variables made on demand take their ids.
  enum ERanges : int { eRangeGroup = 10000000, eRangePage = 20000000, eRangeContainer = 30000000,
                       eRangeContainerName = 40000000 };

  explicit VXPrintVarContext(CRKVarParser* parser);
  // The variables and their values; no engine, document, page, container or
  // group, the ranges at their starts, a private bundle of its own.
  VXPrintVarContext(const VXPrintVarContext& other);
  ~VXPrintVarContext() override;
  VXPrintVarContext& operator=(const VXPrintVarContext&) = delete;

  CRKVarParserContext* Clone() const override;
  void Create() override;
  void PrepareData() override;
  VXProperty* CreateProperty(const CString& name) override;
  void PrepareProperty(VXProperty* property) override;

  // Drops the document and the group and every variable made on demand.
  virtual void Reset();
  virtual void SetEngine(VXPrintEngine* engine) { m_engine = engine; }
  virtual void SetDocument(const std::shared_ptr<VXPrintTemplateDocument>& document);
  // outputFile null: none.
  virtual void SetPage(const std::shared_ptr<VXPrintPage>& page, UINT printedNumber, const CString* outputFile);
  virtual void UpdateDocumentFiles();
  virtual void SetResolution(int horizontal, int vertical);
  virtual void SetFile(UINT fileId, UINT index);
  virtual void SetContainer(const std::shared_ptr<VXPrintTemplateContainer>& container,
                            const std::shared_ptr<VXPrintPage>& page);

  UINT GetFileId() const { return m_fileId; }
  UINT GetFileIndex() const { return m_fileIndex; }

 private:
  void SetInt(int id, __int64 value);
  void SetBool(int id, bool value);
  void SetText(int id, const CString& value);
  void SetNull(int id);
  // Deletes the made variables of the range and puts its counter back.
  void DeleteRange(int& counter, int start);
  // The file the dynamic variable's marker and selector pick; 0 for none.
  UINT PickFile(int id, const CString& selector) const;
  UINT PickContainerFile(const CString& selector) const;
  UINT PickNamedContainerFile(const CString& name) const;

  VXPrintEngine* m_engine = nullptr;
  std::shared_ptr<VXPrintTemplateDocument> m_document;
  std::shared_ptr<VXPrintPage> m_page;
  std::shared_ptr<VXPrintTemplateContainer> m_container;
  UINT m_printedNumber = 0;
  UINT m_fileId = 0;
  UINT m_fileIndex = 0;
  std::shared_ptr<VXPrintEngineGroup> m_group;
  int m_nextGroup = eRangeGroup;
  int m_nextPage = eRangePage;
  int m_nextContainer = eRangeContainer;
  int m_nextContainerName = eRangeContainerName;
  std::unique_ptr<CRKVarContext> m_private;
};
