// VXPrintTemplateContainer: its binary form, creation from a copied form,
// placement in the grid and the links between containers.
#include "src/app/printing/VXPrintTemplateContainer.h"

#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"

namespace {

// Stores and reads a container's settings, rebuilds containers from copied records, computes their
// rectangles and resolves their links. A copy leaves through StoreCopy, which puts a short header
// before Store; Create reads that header, lets MakeOfType choose the class and has its virtual
// Load fill the object before the page's list changes. Placement and link lookup reach the page by
// locking a weak pointer, so they answer empty once it is gone. The order of the page's list is
// the z-order, on which default links and Create's onTop depend.
constexpr WORD kContainerVersion = 1;

// The stream order is left, top, right, bottom; ContainerLoadEdges has to read the same order.
void ContainerStoreEdges(CRKFile& file, const SPrintEdges& e) { file << e.Left << e.Top << e.Right << e.Bottom; }
void ContainerLoadEdges(CRKFile& file, SPrintEdges& e) { file >> e.Left >> e.Top >> e.Right >> e.Bottom; }

// The extent of a span of n cells from the first one on: n limited to the
// cells left in the grid, and never below one cell.
float ContainerSpanExtent(DWORD span, DWORD first, DWORD count, float spacing, float cell) {
  // A span of 0 counts as one cell, like a span of 1.
  if (span <= 1) return cell;
  // Signed 64-bit arithmetic keeps a first cell beyond the grid from wrapping: count 3 and first 5
  // give -2, which the max below lifts to 1.
  const long long left = static_cast<long long>(count) - static_cast<long long>(first);
  const float n = static_cast<float>(std::max(1LL, std::min(static_cast<long long>(span), left)));
  // Spacing lies only between cells, hence n - 1 gaps. A span of 3 from column 2 of 4 is cut to 2;
  // with cells of 50 and spacing 5 the extent is 5 + 100 = 105.
  return (n - 1.0f) * spacing + n * cell;
}

void ContainerLogFailedPaste(const char16_t* reason, int line) {
  // Without a current log the message is dropped, and the paste still fails in the caller.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    CString text(u"Print: a copied container could not be read: ");
    text += reason;
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  }
}

}  // namespace

VXPrintTemplateContainer::VXPrintTemplateContainer(const std::shared_ptr<VXPrintTemplatePage>& page) : m_page(page) {}

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainer::Clone() const {
  // The copy is not put into the page's list. It carries the source's Guid, so a non-empty one
  // still lets GetDefaultLinkedContainer find the source's place for it.
  return std::make_shared<VXPrintTemplateContainer>(*this);
}

CString VXPrintTemplateContainer::PageDatabaseId() const {
  const auto page = Page();
  const auto document = page ? page->Document() : nullptr;
  // A missing page and a page without a document give the same empty id, which Store writes and
  // the file container's Load compares against.
  return document ? document->Props.DatabaseId : CString();
}

bool VXPrintTemplateContainer::Store(CRKFile& file) const {
  VXPrintTemplateBase::Store(file);
  const auto page = Page();
  // GetObjectType is virtual, so a derived object records its own id here, for example 1100 for a
  // file container.
  file << kContainerVersion << GetObjectType() << PageDatabaseId() << (page ? page->Data.Guid : CString());
  const SData& d = Data;
  file << d.Guid << d.Extends << d.Name << d.Description;
  file << d.Flags << d.LinkType << d.LinkName << d.LinkOid << d.Hidden << d.DisplayType;
  file << d.GridRow << d.GridCol << d.GridRowSpan << d.GridColSpan;
  file << d.Rect.X << d.Rect.Y << d.Rect.Width << d.Rect.Height;
  ContainerStoreEdges(file, d.Margins);
  file << d.MaxWidth << d.MaxHeight << d.Align;
  ContainerStoreEdges(file, d.Padding);
  d.Border.Store(file);
  d.Fill.Store(file);
  d.Overlay.Store(file);
  d.Mask.Store(file);
  return true;
}

bool VXPrintTemplateContainer::Load(CRKFile& file) {
  VXPrintTemplateBase::Load(file);
  WORD version = 0;
  int type = 0;
  SData& d = Data;
  // The type read here is dropped, because the object already has its class. The two source texts
  // only tell where the record came from; they do not change the container's page.
  file >> version >> type >> d.SourceDatabaseId >> d.SourcePageGuid;
  file >> d.Guid >> d.Extends >> d.Name >> d.Description;
  file >> d.Flags >> d.LinkType >> d.LinkName >> d.LinkOid >> d.Hidden >> d.DisplayType;
  file >> d.GridRow >> d.GridCol >> d.GridRowSpan >> d.GridColSpan;
  file >> d.Rect.X >> d.Rect.Y >> d.Rect.Width >> d.Rect.Height;
  ContainerLoadEdges(file, d.Margins);
  file >> d.MaxWidth >> d.MaxHeight >> d.Align;
  ContainerLoadEdges(file, d.Padding);
  d.Border.Load(file);
  d.Fill.Load(file);
  d.Overlay.Load(file);
  d.Mask.Load(file);
  // RenderFileId and RenderText are not in the record, so Load leaves them as they were.
  return true;
}

bool VXPrintTemplateContainer::StoreCopy(CRKFile& file) const {
  // The id stands here as well as inside Store because Create must know the class before it can
  // call Load. Store is virtual, so the derived blocks follow in the same stream.
  file << kContainerVersion << GetObjectType();
  return Store(file);
}

std::shared_ptr<VXPrintTemplateContainer> VXPrintTemplateContainer::MakeOfType(
    int type, const std::shared_ptr<VXPrintTemplatePage>& page) {
  // The new container only refers to the page; it is not in the page's list until the caller
  // inserts it.
  switch (type) {
    case eObjectContainerFile: return std::make_shared<VXPrintTemplateContainerFile>(page);
    case eObjectContainerText: return std::make_shared<VXPrintTemplateContainerText>(page);
    case eObjectContainerRect: return std::make_shared<VXPrintTemplateContainerRect>(page);
    case eObjectContainerGraphic: return std::make_shared<VXPrintTemplateContainerGraphic>(page);
    case eObjectContainerQR: return std::make_shared<VXPrintTemplateContainerQR>(page);
    default: return nullptr;  // the plain container, the image base and every unknown id
  }
}

bool VXPrintTemplateContainer::Create(const std::shared_ptr<VXPrintTemplatePage>& page, bool onTop, CRKFile& file,
                                      std::shared_ptr<VXPrintTemplateContainer>& out) {
  // Cleared before the first check, so each false return leaves it empty even if the caller passed
  // in an older container.
  out.reset();
  if (!page) return false;
  // The bytes come from the clipboard, where any program may have put them:
  // whatever they hold, the page stays as it was unless the whole record reads.
  std::shared_ptr<VXPrintTemplateContainer> container;
  try {
    WORD version = 0;
    int type = 0;
    file >> version >> type;
    container = MakeOfType(type, page);
    if (!container) {
      ContainerLogFailedPaste(u"not a container type", __LINE__);
      return false;
    }
    // Load may throw halfway through the fields; the part-filled object then goes away with the
    // local pointer, since the page's list does not hold it yet.
    if (!container->Load(file)) return false;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return false;
  } catch (const std::exception& e) {
    // The temporary CString lives until the end of the full expression, so its pointer stays valid
    // during the call.
    ContainerLogFailedPaste(CString(e.what()).GetString(), __LINE__);
    return false;
  }
  auto& list = page->Containers;
  // Inserting at the front raises the index of every container already on the page by one.
  list.insert(onTop ? list.end() : list.begin(), container);
  out = container;
  return true;
}

SPrintRect VXPrintTemplateContainer::CalcLayoutRect(const SPrintGrid& grid, const std::vector<SPrintGridCell>& cells,
                                                    bool inner) const {
  const auto page = Page();
  if (!page || page->Containers.empty()) return SPrintRect();
  const SData& d = Data;
  SPrintRect r;
  if (d.DisplayType == eDisplayAbsolute) {
    r = d.Rect;
  } else if (d.DisplayType == eDisplayGridCell || d.DisplayType == eDisplayFillAcross ||
             d.DisplayType == eDisplayFillDown || d.DisplayType == eDisplayFillBoth) {
    SPrintGridCell cell;  // an empty cell at (0, 0) stands in for one outside the grid
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const SPrintGridCell& c) {
      // The sign tests come before the casts: a row of -1 would become 4294967295 as a DWORD and
      // could match a stored GridRow.
      return c.Row >= 0 && c.Col >= 0 && DWORD(c.Row) == d.GridRow && DWORD(c.Col) == d.GridCol;
    });
    if (found != cells.end()) cell = *found;
    // The found cell's width and height stand for every cell of the span.
    const float W = ContainerSpanExtent(d.GridColSpan, d.GridCol, grid.Columns, grid.ColSpacing, cell.Width);
    const float H = ContainerSpanExtent(d.GridRowSpan, d.GridRow, grid.Rows, grid.RowSpacing, cell.Height);
    const SPrintEdges& m = d.Margins;
    // Margins come off before the bounds apply: an extent of 100 with margins of 10 on both sides
    // leaves 80, and a MaxWidth of 50 then gives 50.
    r.Width = W - m.Left - m.Right;
    r.Height = H - m.Top - m.Bottom;
    if (d.MaxWidth > 0.0f && r.Width >= d.MaxWidth) r.Width = d.MaxWidth;
    if (d.MaxHeight > 0.0f && r.Height >= d.MaxHeight) r.Height = d.MaxHeight;
    r.X = cell.X + m.Left;
    // Left is the position already set, and right wins if the centre bit is set too. With cell.X
    // 0, W 100, width 50 and right margin 10, X becomes 40; the max stops a wide rectangle from
    // starting before the cell.
    if (d.Align & eAlignRight)
      r.X = std::max(cell.X, cell.X + W - r.Width - m.Right);
    else if (d.Align & eAlignCenter)
      r.X = (W - r.Width) * 0.5f + cell.X + m.Left;
    r.Y = cell.Y + m.Top;
    if (d.Align & eAlignBottom)
      r.Y = std::max(cell.Y, cell.Y + H - r.Height - m.Bottom);
    else if (d.Align & eAlignMiddle)
      r.Y = (H - r.Height) * 0.5f + cell.Y + m.Top;
  } else {
    return SPrintRect();
  }
  // Padding comes last, so it does not affect the alignment above, and it applies to absolute
  // containers too.
  if (inner) {
    const SPrintEdges& p = d.Padding;
    r.X += p.Left;
    r.Y += p.Top;
    r.Width -= p.Left + p.Right;
    r.Height -= p.Top + p.Bottom;
  }
  return r;
}

bool VXPrintTemplateContainer::HasTextContent() const {
  // The type id decides, not GetContentText: file and graphic containers answer false although
  // their content text is a path.
  const int type = GetObjectType();
  return type == eObjectContainerText || type == eObjectContainerQR;
}

std::shared_ptr<VXPrintTemplateContainer> VXPrintTemplateContainer::GetDefaultLinkedContainer(
    std::vector<std::shared_ptr<VXPrintTemplateContainer>> containers) const {
  // By identity first: containers made in the designer may all still have an empty Guid.
  auto self = std::find_if(containers.begin(), containers.end(), [&](const auto& c) { return c.get() == this; });
  // This serves copies that are not in the list but share the Guid of one that is. An empty Guid
  // is left out, as it would match the first container without one.
  if (self == containers.end() && !Data.Guid.IsEmpty())
    self = std::find_if(containers.begin(), containers.end(),
                        [&](const auto& c) { return c && c->Data.Guid == Data.Guid; });
  if (self == containers.end()) return nullptr;
  // Stepping down before the test keeps this container itself out. If it is at the front, the loop
  // does not run and the result is empty.
  for (auto below = self; below != containers.begin();) {
    --below;
    if (*below && ((*below)->Data.Flags & eFlagConsumesFile)) return *below;
  }
  return nullptr;
}

std::shared_ptr<VXPrintTemplateContainer> VXPrintTemplateContainer::GetLinkedContainer(bool ownPageOnly) const {
  const auto page = Page();
  if (!page) return nullptr;
  if (Data.LinkType == eLinkDefault) return GetDefaultLinkedContainer(page->Containers);
  if (Data.LinkType != eLinkNamed) return nullptr;
  const auto named = [&](const VXPrintTemplatePage& on) -> std::shared_ptr<VXPrintTemplateContainer> {
    for (const auto& c : on.Containers)
      if (c && c->Data.Name == Data.LinkName) return c;
    return nullptr;
  };
  if (auto found = named(*page)) return found;
  const auto document = page->Document();
  if (ownPageOnly || !document) return nullptr;
  std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
  document->GetAllPages(pages);
  for (const auto& other : pages) {
    // The own page has been searched already.
    if (other == page) continue;
    if (auto found = named(*other)) return found;
  }
  return nullptr;
}

size_t VXPrintTemplateContainer::GetIndexOnPage(const std::shared_ptr<VXPrintTemplateContainer>& container) {
  const auto page = container ? container->Page() : nullptr;
  if (!page) return 0;
  const auto& list = page->Containers;
  // A missing container makes find return the end, so the difference equals the list's size and is
  // no valid index.
  return static_cast<size_t>(std::find(list.begin(), list.end(), container) - list.begin());
}

SPrintRect VXPrintTemplateContainer::CalcLayoutRect(bool mirrored, bool inner) const {
  const auto page = Page();
  if (!page) return SPrintRect();
  std::vector<SPrintGridCell> cells;
  page->GetGridCells(cells, mirrored);
  return CalcLayoutRect(page->GetGrid(), cells, inner);
}
