#pragma once
// VXPrintTemplateDocument: the root of a print template, its properties and
// its pages in six sections. Held by std::shared_ptr; it owns its pages,
// which know it only weakly, so dropping the last outside reference frees
// the whole tree whether or not Reset ran.
//
// So far the document holds what its containers ask of it: the database it
// was made for, its unit and its sections with GetAllPages, copies whose
// pages point at the copy, and Reset; its other properties, the paper sizes,
// container names and binary form come with the document's own part of the
// template model.
#include <array>
#include <memory>
#include <vector>

#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintTemplateBase.h"

class VXPrintTemplatePage;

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

  struct SSection {
    int Kind = eSectionPages;
    int Flow = 0;
    DWORD Reserved = 0;
    std::vector<std::shared_ptr<VXPrintTemplatePage>> Pages;  // in print order
  };

  struct SProperties {
    SProperties();
    int DocumentType = 0;  // 0 static, 1 dynamic
    CString DatabaseId;    // the database the document was made for
    DWORD Flags = 0;
    int Unit = ePrintUnitInch;
    std::array<SSection, kSectionCount> Sections;  // Kind is the index
  };

  VXPrintTemplateDocument() = default;
  ~VXPrintTemplateDocument() override;
  VXPrintTemplateDocument(const VXPrintTemplateDocument&) = delete;
  VXPrintTemplateDocument& operator=(const VXPrintTemplateDocument&) = delete;

  int GetObjectType() const override { return eObjectDocument; }
  // A new document with the same properties and clones of every page, each
  // pointing at the new document, its containers at the cloned page.
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Resets every page (which releases its containers), then the properties.
  void Reset() override;
  // The pages of sections 0 to 5, section by section, each in list order.
  void GetAllPages(std::vector<std::shared_ptr<VXPrintTemplatePage>>& pages) const;

  SProperties Props;
  int Modified = 0;
  CString FilePath;
};
