#pragma once
// VXPrintTemplateContainer: a rectangle on a print template page that shows
// something (a file's image, a graphic, a QR code, a text) or nothing (the
// plain rectangle); the base of every container class, with the settings
// record all of them share, the rule that places a container in its page's
// grid, the links between containers and the binary form in which the
// designer copies containers to the clipboard and the print task pastes them.
//
// Ownership: the page holds its containers by shared pointer; a container
// knows its page only weakly, so a page dropped without Reset frees its
// containers. Page() hands out the page while someone holds it, else an
// empty pointer. Copies (the copy constructor, Clone) keep the source's page.
//
// Binary form (Store; Load reads the same order; version words 16-bit, value
// 1, read and not checked; scalars raw little-endian; texts in CRKFile's
// form): the base's version word, the container's version word, the type id
// (i32), the database id of the page's document and the page's Guid (empty
// texts without a page), Guid, Extends, Name, Description, Flags (u32),
// LinkType (i32), LinkName, LinkOid (u32), Hidden, DisplayType (i32),
// GridRow, GridCol, GridRowSpan, GridColSpan (u32), Rect, Margins (4 floats
// each), MaxWidth, MaxHeight, Align (u32), Padding (4 floats), the border,
// the fill, the overlay and the mask (PrintTemplateRecords.h). Subclasses
// append their blocks. Load puts the two texts of the page into
// SourceDatabaseId and SourcePageGuid. A copied container is a version word
// and the type id (i32) followed by Store: StoreCopy writes it, Create reads it.
//
// Error rule: Store and Load let the stream's exceptions pass (the callers
// that write catch them); Create reads outside data, catches them itself
// and answers false with nothing placed. Every length read is checked by the
// stream against the bytes left before anything is allocated for it.
#include <memory>
#include <vector>

#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/printing/VXPrintTemplateBase.h"

class VXPrintTemplatePage;

class VXPrintTemplateContainer : public VXPrintTemplateBase {
 public:
  enum EFlags : DWORD {
    eFlagConsumesFile = 1,   // takes a file of the print set
    eFlagAutoSuppress = 2,   // left out when it has nothing to show
    eFlagGenerated = 4,      // a copy made by the page's fill expansion; never stored in a template file
    eFlagMoveLocked = 8,     // the designer does not move it
    eFlagLocked = 16,        // the designer does not change it
    eFlagPlaceholder = 32,   // a placeholder of a system template
  };
  enum ELinkType : int { eLinkDefault = 0, eLinkNamed = 1, eLinkOid = 2 };
  enum EDisplayType : int {
    eDisplayAbsolute = 0,
    eDisplayGridCell = 1,
    eDisplayFillAcross = 20,
    eDisplayFillDown = 21,
    eDisplayFillBoth = 22,
  };
  // One bit of each group is set.
  enum EAlign : DWORD {
    eAlignLeft = 1,
    eAlignCenter = 2,
    eAlignRight = 4,
    eAlignTop = 1024,
    eAlignMiddle = 2048,
    eAlignBottom = 4096,
  };

  struct SData {
    bool operator==(const SData&) const = default;

    CString Guid;  // identity inside the document at run time; copies carry it
    CString Extends;
    CString Name;
    CString Description;
    DWORD Flags = 0;
    int LinkType = eLinkDefault;
    CString LinkName;  // for eLinkNamed
    DWORD LinkOid = 0;  // for eLinkOid
    CString Hidden;     // the hidden condition as the template writes it
    int DisplayType = eDisplayAbsolute;
    DWORD GridRow = 0;  // 0-based
    DWORD GridCol = 0;
    DWORD GridRowSpan = 1;
    DWORD GridColSpan = 1;
    SPrintRect Rect;  // for eDisplayAbsolute
    SPrintEdges Margins;  // kept free inside the grid cells
    float MaxWidth = 0.0f;  // 0: no bound
    float MaxHeight = 0.0f;
    DWORD Align = eAlignLeft | eAlignTop;
    SPrintEdges Padding;  // inset of the inner rectangle
    SPrintBorder Border;
    SPrintFill Fill;
    SPrintOverlay Overlay;
    SPrintOverlay Mask;
    CString SourceDatabaseId;  // read from a copied container's binary form
    CString SourcePageGuid;
    DWORD RenderFileId = 0;  // the file shown on the page being drawn (the renderer's)
    CString RenderText;
  };

  explicit VXPrintTemplateContainer(const std::shared_ptr<VXPrintTemplatePage>& page);
  VXPrintTemplateContainer(const VXPrintTemplateContainer& other) = default;
  ~VXPrintTemplateContainer() override = default;

  int GetObjectType() const override { return eObjectContainer; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  // The file the container shows: here RenderFileId.
  virtual DWORD GetFileId() const { return Data.RenderFileId; }
  // The container's text content: none here.
  virtual CString GetContentText() const { return CString(); }

  std::shared_ptr<VXPrintTemplatePage> Page() const { return m_page.lock(); }
  void SetPage(const std::shared_ptr<VXPrintTemplatePage>& page) { m_page = page; }

  // The container's rectangle (x, y, width, height) in the given cells of
  // the grid in use: Rect for an absolute container; for a grid container
  // its cell (an empty one at (0, 0) when no cell has its row and column),
  // widened by its spans (limited to the grid), less its margins, bounded
  // by MaxWidth and MaxHeight and aligned in the span, never before the
  // cell's leading edge; with inner, less its padding. Empty for another
  // display type, and for a container whose page is gone or has no containers.
  SPrintRect CalcLayoutRect(const SPrintGrid& grid, const std::vector<SPrintGridCell>& cells, bool inner) const;
  // The same in the cells of the page's grid in use (mirrored or not).
  SPrintRect CalcLayoutRect(bool mirrored, bool inner) const;
  // The container's position in its page's list (by identity); the number
  // of containers when it is not there, 0 without a page.
  static size_t GetIndexOnPage(const std::shared_ptr<VXPrintTemplateContainer>& container);
  // True for the text and QR containers.
  bool HasTextContent() const;
  // The container this one links to, empty when none: the default link is
  // GetDefaultLinkedContainer of the page's list; a named link the first
  // container of that name (case-sensitive) on the page in z-order, then,
  // unless ownPageOnly, on the document's other pages in their order; an
  // oid link is the engine's to resolve and empty here.
  std::shared_ptr<VXPrintTemplateContainer> GetLinkedContainer(bool ownPageOnly) const;
  // The nearest container below this one (z-order: the list's front is the
  // bottom) that consumes a file; empty when none or this one is not in the
  // list. This one is found by identity, else by its Guid.
  std::shared_ptr<VXPrintTemplateContainer> GetDefaultLinkedContainer(
      std::vector<std::shared_ptr<VXPrintTemplateContainer>> containers) const;

  // Writes the copied form: version word, type id, Store.
  bool StoreCopy(CRKFile& file) const;
  // Makes a container from its copied form and puts it on the page (at the
  // top of the z-order with onTop, else at the bottom): true with out set.
  // A type id that is no class of a container to show (the plain container
  // and the image base included), a short or damaged record, or no page:
  // false, out empty and nothing placed.
  static bool Create(const std::shared_ptr<VXPrintTemplatePage>& page, bool onTop, CRKFile& file,
                     std::shared_ptr<VXPrintTemplateContainer>& out);
  // A new container of that class for the page; empty for any other type id.
  static std::shared_ptr<VXPrintTemplateContainer> MakeOfType(int type,
                                                              const std::shared_ptr<VXPrintTemplatePage>& page);

  SData Data;

 protected:
  // The database id of the document the page belongs to; empty without one.
  CString PageDatabaseId() const;

 private:
  std::weak_ptr<VXPrintTemplatePage> m_page;
};
