// VXPrintPageTemplateManager: the list of ready-made layouts and the filling
// of a page with one of them.
#include "src/app/printing/VXPrintPageTemplateManager.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/resmanager/RKResManager.h"

// The two words of the layout table: a file and a text container.
namespace printpagelayout {
using Cell = VXPrintPageTemplateManager::SCell;
constexpr Cell F(DWORD row, DWORD col, DWORD rowSpan = 1, DWORD colSpan = 1) {
  return {Cell::eFile, row, col, rowSpan, colSpan};
}
constexpr Cell T(DWORD row, DWORD col, DWORD rowSpan = 1, DWORD colSpan = 1) {
  return {Cell::eText, row, col, rowSpan, colSpan};
}
}  // namespace printpagelayout

namespace {

using PageLayoutContainer = VXPrintTemplateContainer;

// The margins and spacings of a new grid in one unit.
struct PageLayoutSpacing {
  int unit;
  float margin;
  float spacing;
};
constexpr PageLayoutSpacing kPageLayoutSpacings[] = {
    {ePrintUnitPixel, 10.0f, 20.0f},
    {ePrintUnitCentimetre, 1.0f, 0.5f},
    {ePrintUnitInch, 0.5f, 0.25f},
    {ePrintUnitMillimetre, 10.0f, 50.0f},
};

// The sizes the captions of the dynamic layouts keep free, by unit: a for
// layout 40, b for 41, c and d for 42.
struct PageLayoutCaption {
  int unit;
  float a, b, c, d;
};
// The inch row must stay first, because PageLayoutCaptionOf falls back to row 0 for a unit that
// has no row here.
constexpr PageLayoutCaption kPageLayoutCaptions[] = {
    {ePrintUnitInch, 1.0f, 1.0f, 1.0f, 0.5f},
    {ePrintUnitCentimetre, 2.0f, 2.0f, 2.0f, 1.0f},
    {ePrintUnitMillimetre, 20.0f, 20.0f, 20.0f, 5.0f},
    {ePrintUnitPixel, 50.0f, 100.0f, 100.0f, 50.0f},
    {ePrintUnitPercent, 1.0f, 1.0f, 1.0f, 1.0f},
};

// A null page and a page without a document both give null, so callers need only one test.
std::shared_ptr<VXPrintTemplateDocument> PageLayoutDocument(const std::shared_ptr<VXPrintTemplatePage>& page) {
  return page ? page->Document() : nullptr;
}

PageLayoutCaption PageLayoutCaptionOf(const std::shared_ptr<VXPrintTemplatePage>& page) {
  const auto document = PageLayoutDocument(page);
  const int unit = document ? document->Props.Unit : ePrintUnitInch;
  for (const PageLayoutCaption& row : kPageLayoutCaptions)
    if (row.unit == unit) return row;
  return kPageLayoutCaptions[0];
}

// The shared start of file and text containers. It dereferences the page to make the name, so
// callers test the page for null first. The container is only prepared here; AddCells puts it on
// the page.
void PageLayoutPlace(PageLayoutContainer& container, DWORD row, DWORD col, DWORD rowSpan, DWORD colSpan,
                     const std::shared_ptr<VXPrintTemplatePage>& page) {
  VXGUID::GenerateGUID(container.Data.Guid);
  container.Data.Name = VXPrintTemplateDocument::MakeContainerName(container, *page);
  container.Data.DisplayType = PageLayoutContainer::eDisplayGridCell;
  container.Data.GridRow = row;
  container.Data.GridCol = col;
  container.Data.GridRowSpan = rowSpan;
  container.Data.GridColSpan = colSpan;
}

void PageLayoutAlignVertically(PageLayoutContainer& container, DWORD vertical) {
  constexpr DWORD horizontal =
      PageLayoutContainer::eAlignLeft | PageLayoutContainer::eAlignCenter | PageLayoutContainer::eAlignRight;
  // Masking first removes the old vertical bits, so that top and bottom are never set together. A
  // container aligned right and top becomes right and bottom when called with eAlignBottom.
  container.Data.Align = (container.Data.Align & horizontal) | vertical;
}

void PageLayoutAlignHorizontally(PageLayoutContainer& container, DWORD horizontalBit) {
  constexpr DWORD vertical =
      PageLayoutContainer::eAlignTop | PageLayoutContainer::eAlignMiddle | PageLayoutContainer::eAlignBottom;
  container.Data.Align = (container.Data.Align & vertical) | horizontalBit;
}

}  // namespace

bool VXPrintPageTemplateManager::LoadTemplates() {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  CTZLogfileMethodTracker tracker(log, 10, u"VXPrintPageTemplateManager::LoadTemplates", __LINE__, RK_SOURCE_FILE);
  // Emptying the list makes a repeated load replace the layouts instead of doubling them. It also
  // invalidates pointers from Find and references to records from GetTemplates.
  m_templates.clear();
  try {
    AppendLayouts();
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void VXPrintPageTemplateManager::AppendLayouts() {
  using printpagelayout::F;
  using printpagelayout::T;
  const SPrintPageTemplate rows[] = {
#include "src/app/printing/PrintPageLayouts.inc"
  };
  // The table is a local array, so each record is copied with its cells. Reserving first keeps the
  // list from growing in steps while it is filled.
  m_templates.reserve(std::size(rows));
  for (const SPrintPageTemplate& row : rows) m_templates.push_back(row);
}

// The pointer refers into m_templates and holds only until the next LoadTemplates. Before the
// first load the list is empty and every id gives null, which UpdatePage reports as false.
const VXPrintPageTemplateManager::SPrintPageTemplate* VXPrintPageTemplateManager::Find(int id) const {
  for (const SPrintPageTemplate& layout : m_templates)
    if (layout.Id == id) return &layout;
  return nullptr;
}

bool VXPrintPageTemplateManager::UpdatePage(int id, const std::shared_ptr<VXPrintTemplatePage>& page) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"VXPrintPageTemplateManager::UpdatePage", __LINE__,
                                  RK_SOURCE_FILE);
  if (!page) return false;
  const SPrintPageTemplate* layout = id >= 0 && id < kLayoutCount ? Find(id) : nullptr;
  // A layout with 0 rows or 0 columns skips the grid and the containers, yet still counts as
  // found, so the method answers true for it.
  if (layout && layout->Rows && layout->Columns) {
    SetPageGrid(layout->Rows, layout->Columns, page);
    AddCells(*layout, page);
    // This has to come after AddCells, since it finds the new containers by their place at the end
    // of the page's list, and before ExpandFillContainers, since it is what turns them into fill
    // containers.
    FinishDynamicLayout(id, page);
  }
  page->ExpandFillContainers();
  return layout != nullptr;
}

void VXPrintPageTemplateManager::AddCells(const SPrintPageTemplate& layout,
                                          const std::shared_ptr<VXPrintTemplatePage>& page) {
  // The single image goes below whatever the page holds already.
  const bool onTop = layout.Id != 1;
  for (const SCell& cell : layout.Cells) {
    std::shared_ptr<VXPrintTemplateContainer> container;
    if (cell.Kind == SCell::eText)
      container = AddTextContainer(cell.Row, cell.Col, cell.ColSpan, page);
    else
      container = AddFileContainer(cell.Row, cell.Col, cell.RowSpan, cell.ColSpan, page);
    page->AddContainer(container, onTop);
  }
}

void VXPrintPageTemplateManager::FinishDynamicLayout(int id, const std::shared_ptr<VXPrintTemplatePage>& page) {
  if (id < 39 || id > 42) return;
  const PageLayoutCaption size = PageLayoutCaptionOf(page);
  // The layout's containers are the last ones added: a file, then its texts.
  const size_t made = id == 39 ? 1 : id == 42 ? 3 : 2;
  // Protects the iterator arithmetic below: layout 42 needs three containers, and with only two on
  // the page, end() - 3 would lie before the beginning.
  if (page->Containers.size() < made) return;
  const auto first = page->Containers.end() - static_cast<std::ptrdiff_t>(made);
  // The first of the new containers has to be the file. If the tail of the list has another shape,
  // the page keeps its containers as plain grid cells.
  auto* file = dynamic_cast<VXPrintTemplateContainerFile*>(first->get());
  if (!file) return;
  // Replaces the grid-cell display that PageLayoutPlace set, so that UpdatePage's closing
  // ExpandFillContainers takes this container in. The fit mode on the next line likewise replaces
  // the eFillCenter from AddFileContainer.
  file->Data.DisplayType = PageLayoutContainer::eDisplayFillBoth;
  file->ImageData.FitMode = VXPrintTemplateContainerImageBase::eFit;
  std::vector<VXPrintTemplateContainerText*> texts;
  for (auto c = first + 1; c != page->Containers.end(); ++c)
    if (auto* text = dynamic_cast<VXPrintTemplateContainerText*>(c->get())) {
      text->Data.DisplayType = PageLayoutContainer::eDisplayFillBoth;
      texts.push_back(text);
    }
  // From here on, texts[0] exists for layouts 40 and 41, and texts[1] as well for 42. Layout 39
  // passes with no texts and needs nothing further.
  if (texts.size() + 1 != made) return;
  if (id == 40) {
    // The image gives up as much at the bottom as the caption may take in height, so the two don't
    // overlap. In a centimetre document both values are 2.0. Change them together.
    file->Data.Margins.Bottom = size.a;
    texts[0]->Data.MaxHeight = size.a;
    PageLayoutAlignVertically(*texts[0], PageLayoutContainer::eAlignBottom);
    texts[0]->TextData.Content = u"{File.Name}";
  } else if (id == 41) {
    // The same pairing sideways: the right margin of the image equals the greatest width of the
    // text, 100 in a pixel document.
    file->Data.Margins.Right = size.b;
    texts[0]->Data.MaxWidth = size.b;
    PageLayoutAlignHorizontally(*texts[0], PageLayoutContainer::eAlignRight);
    texts[0]->TextData.Content = u"{File.MD.description|limitstr:125,...}";
  } else if (id == 42) {
    // Layout 42 has a caption above and one below: in a millimetre document the image leaves 5 at
    // the top and 20 at the bottom. The texts are told apart only by their order in the layout's
    // record: the first goes to the bottom with the description, the second to the top with the
    // file name.
    file->Data.Margins.Top = size.d;
    file->Data.Margins.Bottom = size.c;
    texts[0]->Data.MaxHeight = size.c;
    PageLayoutAlignVertically(*texts[0], PageLayoutContainer::eAlignBottom);
    texts[0]->TextData.Content = u"{File.MD.description}";
    texts[1]->Data.MaxHeight = size.d;
    PageLayoutAlignVertically(*texts[1], PageLayoutContainer::eAlignTop);
    texts[1]->TextData.Content = u"{File.Name}";
    texts[1]->TextData.FontSize = 14.0f;
    texts[1]->TextData.FontWeight = VXPrintTemplateContainerText::eWeightBold;
  }
}

void VXPrintPageTemplateManager::SetPageGrid(DWORD rows, DWORD columns,
                                             const std::shared_ptr<VXPrintTemplatePage>& page) {
  if (!page) return;
  // The flag and the grid size are set even when the page has no document; only the margins and
  // spacings depend on the document's unit.
  page->Data.Flags |= VXPrintTemplatePage::eFlagOwnGrid;
  page->Data.Grid.Rows = rows;
  page->Data.Grid.Columns = columns;
  const auto document = PageLayoutDocument(page);
  if (!document) return;
  for (const PageLayoutSpacing& row : kPageLayoutSpacings) {
    // Each unit has at most one row, so the loop needs no break. A unit without a row matches
    // nothing and leaves the margins as they were.
    if (row.unit != document->Props.Unit) continue;
    page->Data.Margins = {row.margin, row.margin, row.margin, row.margin};
    page->Data.Grid.RowSpacing = row.spacing;
    page->Data.Grid.ColSpacing = row.spacing;
  }
}

std::shared_ptr<VXPrintTemplateContainerFile> VXPrintPageTemplateManager::AddFileContainer(
    DWORD row, DWORD col, DWORD rowSpan, DWORD colSpan, const std::shared_ptr<VXPrintTemplatePage>& page) {
  if (!page) return nullptr;
  auto container = std::make_shared<VXPrintTemplateContainerFile>(page);
  PageLayoutPlace(*container, row, col, rowSpan, colSpan, page);
  // The starting fit mode for every layout; FinishDynamicLayout changes it to eFit for layouts 39
  // to 42.
  container->ImageData.FitMode = VXPrintTemplateContainerImageBase::eFillCenter;
  return container;
}

std::shared_ptr<VXPrintTemplateContainerText> VXPrintPageTemplateManager::AddTextContainer(
    DWORD row, DWORD col, DWORD colSpan, const std::shared_ptr<VXPrintTemplatePage>& page) {
  if (!page) return nullptr;
  auto container = std::make_shared<VXPrintTemplateContainerText>(page);
  PageLayoutPlace(*container, row, col, 1, colSpan, page);
  const auto document = PageLayoutDocument(page);
  if (document && document->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic)
    container->Data.Flags |= PageLayoutContainer::eFlagAutoSuppress;
  VXPrintTemplateContainerText::STextData& text = container->TextData;
  // This is the Align of the text data. The alignment helpers above change Data.Align of the
  // container, a separate field, so a caption moved to the bottom or right still has left and top
  // here.
  text.Align = PageLayoutContainer::eAlignLeft | PageLayoutContainer::eAlignTop;
  text.FontFamily = u"Verdana";
  text.FontSize = 10.0f;
  text.Color = u"#000000";
  text.FontStyle = 0;
  text.FontWeight = VXPrintTemplateContainerText::eWeightNormal;
  // Standard wording from the resources, for the user to replace. In layouts 40 to 42
  // FinishDynamicLayout overwrites it with file variables.
  text.Content = CRKResManager::Instance()->GetString(u"VXR_PRINTUI_DESIGNER_TEXT_CONTAINER_STANDARD_CONTENT");
  text.Angle = 0;
  text.TextAlign = VXPrintTemplateContainerText::eTextJustify;
  text.SpaceAbove = 0.0f;
  text.SpaceBelow = 12.0f;
  return container;
}
