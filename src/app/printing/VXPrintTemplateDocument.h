#pragma once
// VXPrintTemplateDocument: the root of a print template, its properties and
// its pages in six sections; the paper sizes of templates and the rule that
// turns one into a page size in the document's unit; the default names of
// new containers; and the document's binary form.
//
// Ownership: held by std::shared_ptr; it owns its pages, which know it only
// weakly, so dropping the last outside reference frees the whole tree whether
// or not Reset ran. A copy (Clone, copy assignment) owns clones of every page
// and points them at itself, never at the document it was copied from.
//
// Binary form (Store; Load reads the same order; version words 16-bit, value
// 1, read and not checked; scalars raw little-endian; texts, text lists and
// localised lists in CRKFile's forms): the base's version word, the
// document's; DocumentType (i32), DatabaseId, Flags (u32); Names,
// Descriptions, Groups, PreviewImages; Unit, PaperId, Orientation (i32);
// Width, Height (floats); Grid (SPrintGrid); SnapWidth, SnapHeight (floats);
// PreviewPages; SortProfile; a version word, the number of properties (u32)
// and each as a version word, its name and its value; the number of sections
// (i32, always 6); each section as a version word, Kind, Flow (i32),
// Reserved (u32), a version word, the number of pages (u32) and each page's
// Store (VXPrintTemplatePage.h).
//
// Error rule: Store lets the stream's exceptions pass. Load reads outside
// data: it catches them, logs, and answers false with the document reset;
// so it does for a section count other than six, read before any section.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "base/VXLangString.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintTemplateBase.h"

class VXPrintTemplateContainer;
class VXPrintTemplatePage;

// A row of the paper table (OrvidaStaticTables.h): the table is the
// program's one, built before main runs.
using SPrintPaperSize = SPaperSize;

class VXPrintTemplateDocument : public VXPrintTemplateBase,
                                public std::enable_shared_from_this<VXPrintTemplateDocument> {
 public:
  static constexpr int kSectionCount = 6;
  enum ESectionKind : int {
    eSectionFrontCover = 0,
    eSectionBackCover = 1,
    eSectionGroupHeader = 2,
    eSectionGroupPage = 3,
    eSectionGroupFooter = 4,
    eSectionPages = 5,  // the pages of a static document
  };
  enum EDocumentType : int { eDocumentStatic = 0, eDocumentDynamic = 1 };
  enum EFlags : DWORD { eFlagSystemTemplate = 1 };
  enum EOrientation : int { eOrientationPortrait = 0, eOrientationLandscape = 1 };
  enum EFlow : int { eFlowDefault = 0, eFlowNext = 10, eFlowOdd = 20, eFlowEven = 30 };

  struct SSection {
    SSection() = default;
    // A copy holds clones of the pages (their containers attached to them),
    // still of the source's document until the owner points them at itself.
    SSection(const SSection& other);
    SSection& operator=(const SSection& other);
    SSection(SSection&&) noexcept = default;
    SSection& operator=(SSection&&) noexcept = default;

    int Kind = eSectionPages;
    int Flow = eFlowDefault;
    DWORD Reserved = 0;  // kept only in the binary form
    std::vector<std::shared_ptr<VXPrintTemplatePage>> Pages;  // in print order
  };

  // Copies take every field; their sections hold clones of the pages.
  struct SProperties {
    SProperties();

    // The page's width and height in the document's unit: a custom size
    // (PaperId 0) as stored; a paper of the table in its millimetre columns
    // (mm), those divided by 10 (cm), its inch columns (in) or those times
    // 72 (any other unit), turned for landscape; 8.0 x 11.5 for an id the
    // table does not hold.
    void GetPageSize(float& width, float& height) const;
    // The localised name of the orientation.
    CString GetOrientationText() const;

    int DocumentType = eDocumentStatic;
    CString DatabaseId;  // the database the document was made for
    DWORD Flags = 0;
    std::vector<VXLangString> Names;
    std::vector<VXLangString> Descriptions;
    std::vector<VXLangString> Groups;
    std::vector<VXLangString> PreviewImages;
    int Unit = ePrintUnitInch;
    int PaperId = 200;  // Letter; 0 a custom size
    int Orientation = eOrientationPortrait;
    float Width = 8.5f;  // the custom size
    float Height = 11.0f;
    SPrintGrid Grid;  // the default grid of every page
    float SnapWidth = 0.1f;
    float SnapHeight = 0.1f;
    std::vector<CString> PreviewPages;  // one entry "auto"
    CString SortProfile;
    std::map<CString, CString> Properties;
    std::array<SSection, kSectionCount> Sections;  // Kind is the index
    int BelongsToDatabase = 1;  // DatabaseId matched the open database when loaded
  };

  VXPrintTemplateDocument() = default;
  ~VXPrintTemplateDocument() override;
  VXPrintTemplateDocument(const VXPrintTemplateDocument&) = delete;
  // Props (with clones of the pages, pointed at this document), Modified and
  // FilePath. This document must be held by a shared pointer.
  VXPrintTemplateDocument& operator=(const VXPrintTemplateDocument& other);

  int GetObjectType() const override { return eObjectDocument; }
  // A new document copied as by the copy assignment.
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Resets every page (which releases its containers), then the properties,
  // FilePath and Modified.
  void Reset() override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  // After a load: expands the fill containers of every page, then names the
  // unnamed containers (each section's pages and each page's containers from
  // the last to the first) and then sets Modified.
  virtual void FinishLoad();

  // The pages of sections 0 to 5, section by section, each in list order.
  void GetAllPages(std::vector<std::shared_ptr<VXPrintTemplatePage>>& pages) const;
  // The first page of that Guid, section by section; empty when none.
  std::shared_ptr<VXPrintTemplatePage> FindPageByGuid(const CString& guid) const;
  // The default name of a new container: the resource mask with its
  // localised type name and 1 + the number of named containers of its type
  // on every page of the document.
  CString MakeContainerName(const VXPrintTemplateContainer& container) const;
  // The same counting only the containers of its type on that page, named
  // or not: the name a ready-made layout gives the containers it makes.
  static CString MakeContainerName(const VXPrintTemplateContainer& container, const VXPrintTemplatePage& page);
  // Clears the placeholder mark of every container.
  void ClearContainerMarks();

  // The paper of that name (without regard to case); the empty name finds
  // the custom size's row.
  static bool FindPaperSize(const CString& name, SPrintPaperSize& paper);
  // Every row of the paper table in its order, the custom size's first.
  static void FillPaperList(std::vector<SPrintPaperSize>& papers);

  SProperties Props;
  int Modified = 0;  // FinishLoad had to name containers
  CString FilePath;  // the file the document was loaded from

 private:
  // The resource mask filled with the container's type name and the index.
  static CString FormatContainerName(const VXPrintTemplateContainer& container, UINT index);
  // Points every page of every section at this document.
  void AdoptPages();
  void StoreProperties(CRKFile& file) const;
  void LoadProperties(CRKFile& file);
  void StoreSections(CRKFile& file) const;
  bool LoadSections(CRKFile& file);
};
