#pragma once
// VXPrintTemplatePage: one page of a print template document, with its
// settings, the cells of its layout grid, the list of its containers in
// z-order (the front is the bottom, the back the top) and the copies that
// its fill containers spread over the grid.
//
// Ownership: held by std::shared_ptr; the page owns its containers and knows
// its document only weakly (Document() is empty once the document is gone),
// so a document dropped without Reset frees its pages.
//
// Binary form (Store; Load reads the same order; version words 16-bit, value
// 1, read and not checked; scalars raw little-endian; texts in CRKFile's
// form): a version word; Section (i32), Flags (u32), Hidden, Margins (4
// floats); Grid and Background (PrintTemplateRecords.h); Guid, Extends,
// Name, Description; the number of containers (u32) and each container as
// VXPrintTemplateContainer::StoreCopy writes it, bottom to top, the
// generated copies included. Load keeps that order.
//
// Error rule: Store lets the stream's exceptions pass. Load reads outside
// data: it catches them, logs, and answers false with the page reset.
#include <memory>
#include <vector>

#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/printing/VXPrintTemplateBase.h"

class CBitVector;
class VXPrintTemplateContainer;
class VXPrintTemplateDocument;

class VXPrintTemplatePage : public VXPrintTemplateBase, public std::enable_shared_from_this<VXPrintTemplatePage> {
 public:
  enum EFlags : DWORD { eFlagMirrorMargins = 1, eFlagConsumesFile = 2, eFlagOwnGrid = 4 };
  // The most rows or columns a grid has (what a template file may hold); a
  // grid beyond it (only damaged binary data holds one) has no cells.
  static constexpr DWORD kMaxGridLines = 999;

  struct SPageData {
    SPageData() {
      Background.Type = SPrintFill::eSolid;
      Background.Color = u"#ffffff";
    }
    int Section = 5;  // the document section that holds the page (0 to 5)
    DWORD Flags = 0;
    CString Hidden;
    SPrintEdges Margins;
    SPrintGrid Grid;  // used with eFlagOwnGrid
    SPrintFill Background;
    CString Guid;  // run-time identity of the page inside its document
    CString Extends;
    CString Name;
    CString Description;
  };

  explicit VXPrintTemplatePage(const std::shared_ptr<VXPrintTemplateDocument>& document);
  // Data and document copied; the containers are clones of the source's, in
  // the same order, still pointing at the source page until AttachContainers.
  VXPrintTemplatePage(const VXPrintTemplatePage& other);
  VXPrintTemplatePage& operator=(const VXPrintTemplatePage& other);
  ~VXPrintTemplatePage() override;

  int GetObjectType() const override { return eObjectPage; }
  // A new page of the same document, copied as above and its clones attached to it.
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Empties Containers, then Data to its defaults.
  void Reset() override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  // Points every container's page at this page (held by a shared pointer).
  virtual void AttachContainers();
  // Drops the copies of an earlier expansion, then copies each fill
  // container into the grid cells it fills: across its row to the right,
  // down its column, or both (every cell right of and below it). Copies of a
  // container spanning several cells step by its span, so none overlaps its
  // source. The copies carry the generated flag and a suffix to the name
  // (" (n)", or " (column,row)" for both ways, counted from 1), and go
  // directly after the last fill container. Running it again gives the same.
  virtual void ExpandFillContainers();
  // A copy of the container by its class's copy constructor (same page);
  // empty for a class that is no container to show.
  virtual std::shared_ptr<VXPrintTemplateContainer> CopyContainer(
      const std::shared_ptr<VXPrintTemplateContainer>& container) const;

  // The grid in use: the page's own with eFlagOwnGrid, else the document's
  // (a default grid when the document is gone).
  SPrintGrid GetGrid() const;
  // The cells of the grid in use over the document's page size, in row
  // order, then column order. Mirrored (for a page with mirror margins) the
  // first column starts at the right margin and the first row at the bottom
  // one. No cells for a grid without rows or columns or beyond
  // kMaxGridLines, or without a document.
  void GetGridCells(std::vector<SPrintGridCell>& cells, bool mirrored) const;
  // The position of the first container of that Guid.
  bool FindContainerByGuid(const CString& guid, size_t& position) const;
  // On top (the end of the list) or at the bottom; a container without a
  // name gets the document's default name. False, and nothing changed, for
  // an empty pointer or a Guid already on the page.
  bool AddContainer(const std::shared_ptr<VXPrintTemplateContainer>& container, bool onTop);
  // By identity; false when the container is not on the page.
  bool RemoveContainer(const std::shared_ptr<VXPrintTemplateContainer>& container);
  // The number of file containers, and the fixed files they show as bits
  // (the set cleared first; a container without a fixed file adds none).
  void GetFileIds(UINT& count, CBitVector& files) const;

  std::shared_ptr<VXPrintTemplateDocument> Document() const { return m_document.lock(); }
  void SetDocument(const std::shared_ptr<VXPrintTemplateDocument>& document) { m_document = document; }

  SPageData Data;
  std::vector<std::shared_ptr<VXPrintTemplateContainer>> Containers;

 private:
  void CloneContainersOf(const VXPrintTemplatePage& other);
  void StoreData(CRKFile& file) const;
  void LoadData(CRKFile& file);
  bool LoadContainers(CRKFile& file);
  // A generated copy of the fill container at that cell, its name suffixed.
  std::shared_ptr<VXPrintTemplateContainer> MakeFillCopy(const std::shared_ptr<VXPrintTemplateContainer>& source,
                                                         DWORD row, DWORD col, const CString& suffix) const;

  std::weak_ptr<VXPrintTemplateDocument> m_document;
};
