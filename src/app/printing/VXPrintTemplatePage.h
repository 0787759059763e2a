#pragma once
// VXPrintTemplatePage: one page of a print template document, with its
// settings and the list of its containers in z-order (the front is the
// bottom, the back the top). Held by std::shared_ptr; the page owns its
// containers and knows its document only weakly (Document() is empty once
// the document is gone), so a document dropped without Reset frees its pages.
//
// So far the page holds what its containers ask of it: its record, its
// document and its containers, copies with cloned containers, and Reset;
// its grid cells, fill expansion and binary form come with the page's own
// part of the template model.
#include <memory>
#include <vector>

#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/printing/VXPrintTemplateBase.h"

class VXPrintTemplateContainer;
class VXPrintTemplateDocument;

class VXPrintTemplatePage : public VXPrintTemplateBase, public std::enable_shared_from_this<VXPrintTemplatePage> {
 public:
  enum EFlags : DWORD { eFlagMirrorMargins = 1, eFlagConsumesFile = 2, eFlagOwnGrid = 4 };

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
  // Points every container's page at this page (held by a shared pointer).
  virtual void AttachContainers();

  std::shared_ptr<VXPrintTemplateDocument> Document() const { return m_document.lock(); }
  void SetDocument(const std::shared_ptr<VXPrintTemplateDocument>& document) { m_document = document; }

  SPageData Data;
  std::vector<std::shared_ptr<VXPrintTemplateContainer>> Containers;

 private:
  void CloneContainersOf(const VXPrintTemplatePage& other);

  std::weak_ptr<VXPrintTemplateDocument> m_document;
};
