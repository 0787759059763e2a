// VXPrintTemplatePage: construction, copies, the container list, the grid
// cells, the fill expansion and the binary form.
#include "src/app/printing/VXPrintTemplatePage.h"

#include <algorithm>
#include <exception>

#include "base/BitVector.h"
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

namespace {

constexpr WORD kPageVersion = 1;

using PageContainer = VXPrintTemplateContainer;

bool PageIsFill(const PageContainer& c) {
  const int type = c.Data.DisplayType;
  return type == PageContainer::eDisplayFillAcross || type == PageContainer::eDisplayFillDown ||
         type == PageContainer::eDisplayFillBoth;
}

template <typename Container>
std::shared_ptr<PageContainer> PageCopyAs(const PageContainer& source) {
  return std::make_shared<Container>(static_cast<const Container&>(source));
}

void PageLogFailedLoad(const char16_t* reason, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    CString text(u"Print: a page could not be read: ");
    text += reason;
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  }
}

}  // namespace

VXPrintTemplatePage::VXPrintTemplatePage(const std::shared_ptr<VXPrintTemplateDocument>& document)
    : m_document(document) {}

VXPrintTemplatePage::VXPrintTemplatePage(const VXPrintTemplatePage& other)
    : VXPrintTemplateBase(other),
      std::enable_shared_from_this<VXPrintTemplatePage>(),
      Data(other.Data),
      m_document(other.m_document) {
  CloneContainersOf(other);
}

VXPrintTemplatePage& VXPrintTemplatePage::operator=(const VXPrintTemplatePage& other) {
  if (this == &other) return *this;
  Data = other.Data;
  m_document = other.m_document;
  CloneContainersOf(other);
  return *this;
}

VXPrintTemplatePage::~VXPrintTemplatePage() = default;

void VXPrintTemplatePage::CloneContainersOf(const VXPrintTemplatePage& other) {
  std::vector<std::shared_ptr<VXPrintTemplateContainer>> clones;
  clones.reserve(other.Containers.size());
  for (const auto& container : other.Containers)
    if (container) clones.push_back(std::static_pointer_cast<VXPrintTemplateContainer>(container->Clone()));
  Containers = std::move(clones);
}

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplatePage::Clone() const {
  auto page = std::make_shared<VXPrintTemplatePage>(*this);
  page->AttachContainers();
  return page;
}

void VXPrintTemplatePage::Reset() {
  Containers.clear();
  Data = SPageData();
}

void VXPrintTemplatePage::AttachContainers() {
  const std::shared_ptr<VXPrintTemplatePage> self = weak_from_this().lock();
  for (const auto& container : Containers)
    if (container) container->SetPage(self);
}

std::shared_ptr<VXPrintTemplateContainer> VXPrintTemplatePage::CopyContainer(
    const std::shared_ptr<VXPrintTemplateContainer>& container) const {
  if (!container) return nullptr;
  switch (container->GetObjectType()) {
    case eObjectContainerFile: return PageCopyAs<VXPrintTemplateContainerFile>(*container);
    case eObjectContainerText: return PageCopyAs<VXPrintTemplateContainerText>(*container);
    case eObjectContainerRect: return PageCopyAs<VXPrintTemplateContainerRect>(*container);
    case eObjectContainerGraphic: return PageCopyAs<VXPrintTemplateContainerGraphic>(*container);
    case eObjectContainerQR: return PageCopyAs<VXPrintTemplateContainerQR>(*container);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The grid

SPrintGrid VXPrintTemplatePage::GetGrid() const {
  if (Data.Flags & eFlagOwnGrid) return Data.Grid;
  const auto document = Document();
  return document ? document->Props.Grid : SPrintGrid();
}

void VXPrintTemplatePage::GetGridCells(std::vector<SPrintGridCell>& cells, bool mirrored) const {
  cells.clear();
  const auto document = Document();
  const SPrintGrid grid = GetGrid();
  if (!document || grid.Rows == 0 || grid.Columns == 0 || grid.Rows > kMaxGridLines ||
      grid.Columns > kMaxGridLines)
    return;
  float W = 0.0f, H = 0.0f;
  document->Props.GetPageSize(W, H);
  const SPrintEdges& m = Data.Margins;
  const float columns = static_cast<float>(grid.Columns), rows = static_cast<float>(grid.Rows);
  // The cell sizes go through ten-thousandths, as the layout has always
  // computed them, so that every program lays a template out alike.
  float cellWidth = ((W - m.Left - m.Right - (columns - 1.0f) * grid.ColSpacing) * 10000.0f / columns) / 10000.0f;
  float cellHeight = ((H - m.Top - m.Bottom - (rows - 1.0f) * grid.RowSpacing) * 10000.0f / rows) / 10000.0f;
  if (grid.Flags & SPrintGrid::eFixedCellWidth) cellWidth = grid.CellWidth;
  if (grid.Flags & SPrintGrid::eFixedCellHeight) cellHeight = grid.CellHeight;
  const bool mirror = mirrored && (Data.Flags & eFlagMirrorMargins);
  cells.reserve(static_cast<size_t>(grid.Rows) * grid.Columns);
  float y = mirror ? m.Bottom : m.Top;
  for (DWORD i = 0; i < grid.Rows; ++i) {
    float x = mirror ? m.Right : m.Left;
    for (DWORD j = 0; j < grid.Columns; ++j) {
      cells.push_back({static_cast<int>(i), static_cast<int>(j), x, y, cellWidth, cellHeight});
      x += cellWidth + grid.ColSpacing;
    }
    y += grid.RowSpacing + cellHeight;
  }
}

// ---------------------------------------------------------------------------
// The container list

bool VXPrintTemplatePage::FindContainerByGuid(const CString& guid, size_t& position) const {
  const auto found = std::find_if(Containers.begin(), Containers.end(),
                                  [&](const auto& c) { return c && c->Data.Guid == guid; });
  if (found == Containers.end()) return false;
  position = static_cast<size_t>(found - Containers.begin());
  return true;
}

bool VXPrintTemplatePage::AddContainer(const std::shared_ptr<VXPrintTemplateContainer>& container, bool onTop) {
  size_t position = 0;
  if (!container || FindContainerByGuid(container->Data.Guid, position)) return false;
  if (container->Data.Name.IsEmpty())
    if (const auto document = Document()) container->Data.Name = document->MakeContainerName(*container);
  Containers.insert(onTop ? Containers.end() : Containers.begin(), container);
  return true;
}

bool VXPrintTemplatePage::RemoveContainer(const std::shared_ptr<VXPrintTemplateContainer>& container) {
  const auto found = std::find(Containers.begin(), Containers.end(), container);
  if (!container || found == Containers.end()) return false;
  Containers.erase(found);
  return true;
}

void VXPrintTemplatePage::GetFileIds(UINT& count, CBitVector& files) const {
  count = 0;
  files.Clear();
  for (const auto& c : Containers) {
    if (!c || c->GetObjectType() != eObjectContainerFile) continue;
    ++count;
    // Id 0 names no file: such a container takes one of the print set.
    const DWORD id = static_cast<const VXPrintTemplateContainerFile&>(*c).FileId;
    if (id != 0) files.Set(id, 32);
  }
}

// ---------------------------------------------------------------------------
// Fill containers

std::shared_ptr<VXPrintTemplateContainer> VXPrintTemplatePage::MakeFillCopy(
    const std::shared_ptr<VXPrintTemplateContainer>& source, DWORD row, DWORD col, const CString& suffix) const {
  auto copy = CopyContainer(source);
  if (!copy) return nullptr;
  copy->Data.GridRow = row;
  copy->Data.GridCol = col;
  copy->Data.Flags |= VXPrintTemplateContainer::eFlagGenerated;
  copy->Data.Name += suffix;
  return copy;
}

void VXPrintTemplatePage::ExpandFillContainers() {
  std::erase_if(Containers, [](const auto& c) { return c && (c->Data.Flags & PageContainer::eFlagGenerated); });
  std::vector<std::shared_ptr<PageContainer>> fills;
  for (const auto& c : Containers)
    if (c && PageIsFill(*c)) fills.push_back(c);
  const SPrintGrid grid = GetGrid();
  if (fills.empty() || grid.Rows > kMaxGridLines || grid.Columns > kMaxGridLines) return;
  const DWORD rows = grid.Rows, columns = grid.Columns;
  std::vector<std::shared_ptr<PageContainer>> copies;
  const auto add = [&copies](std::shared_ptr<PageContainer> copy) {
    if (copy) copies.push_back(std::move(copy));
  };
  CString suffix;
  // Both ways: every cell right of and below the container, a span apart.
  for (DWORD v = 0; v < rows; ++v)
    for (DWORD u = 0; u < columns; ++u)
      for (const auto& c : fills) {
        const PageContainer::SData& d = c->Data;
        const DWORD rs = std::max<DWORD>(1, d.GridRowSpan), cs = std::max<DWORD>(1, d.GridColSpan);
        if (d.DisplayType != PageContainer::eDisplayFillBoth || u % cs != 0 || v % rs != 0 || (u == 0 && v == 0) ||
            d.GridCol + u >= columns || d.GridRow + v >= rows)
          continue;
        suffix.Format(u" (%lu,%lu)", u / cs + 1, v / rs + 1);
        add(MakeFillCopy(c, d.GridRow + v, d.GridCol + u, suffix));
      }
  // Across the container's row, or down its column, a span apart.
  for (DWORD i = 1; i <= rows; ++i)
    for (DWORD j = 1; j <= columns; ++j)
      for (const auto& c : fills) {
        const PageContainer::SData& d = c->Data;
        const DWORD rs = std::max<DWORD>(1, d.GridRowSpan), cs = std::max<DWORD>(1, d.GridColSpan);
        if (d.DisplayType == PageContainer::eDisplayFillAcross && d.GridRow == i - 1 && j % cs == 0 &&
            d.GridCol + j < columns) {
          suffix.Format(u" (%lu)", j / cs * i);
          add(MakeFillCopy(c, d.GridRow, d.GridCol + j, suffix));
        } else if (d.DisplayType == PageContainer::eDisplayFillDown && d.GridCol == j - 1 && i % rs == 0 &&
                   d.GridRow + i < rows) {
          suffix.Format(u" (%lu)", i / rs * j);
          add(MakeFillCopy(c, d.GridRow + i, d.GridCol, suffix));
        }
      }
  const auto last = std::find(Containers.begin(), Containers.end(), fills.back());
  Containers.insert(last + 1, copies.begin(), copies.end());
}

// ---------------------------------------------------------------------------
// The binary form

void VXPrintTemplatePage::StoreData(CRKFile& file) const {
  const SPageData& d = Data;
  file << kPageVersion << d.Section << d.Flags << d.Hidden;
  file << d.Margins.Left << d.Margins.Top << d.Margins.Right << d.Margins.Bottom;
  d.Grid.Store(file);
  d.Background.Store(file);
  file << d.Guid << d.Extends << d.Name << d.Description;
}

void VXPrintTemplatePage::LoadData(CRKFile& file) {
  SPageData& d = Data;
  WORD version = 0;
  file >> version >> d.Section >> d.Flags >> d.Hidden;
  file >> d.Margins.Left >> d.Margins.Top >> d.Margins.Right >> d.Margins.Bottom;
  d.Grid.Load(file);
  d.Background.Load(file);
  file >> d.Guid >> d.Extends >> d.Name >> d.Description;
}

bool VXPrintTemplatePage::Store(CRKFile& file) const {
  StoreData(file);
  file << static_cast<DWORD>(Containers.size());
  for (const auto& c : Containers)
    if (c) c->StoreCopy(file);
  return true;
}

bool VXPrintTemplatePage::LoadContainers(CRKFile& file) {
  DWORD count = 0;
  file >> count;
  const auto self = weak_from_this().lock();
  for (DWORD i = 0; i < count; ++i) {
    // On top: each container read goes above the ones before it, so the
    // page overlaps them as it was stored.
    std::shared_ptr<VXPrintTemplateContainer> container;
    if (!VXPrintTemplateContainer::Create(self, true, file, container)) return false;
  }
  return true;
}

bool VXPrintTemplatePage::Load(CRKFile& file) {
  Reset();
  bool read = false;
  try {
    LoadData(file);
    read = weak_from_this().lock() ? LoadContainers(file) : false;
    if (!read) PageLogFailedLoad(u"a container could not be read", __LINE__);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const std::exception& e) {
    PageLogFailedLoad(CString(e.what()).GetString(), __LINE__);
  }
  // Nothing half read stays on the page.
  if (!read) Reset();
  return read;
}
