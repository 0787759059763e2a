// VXPrintTemplateDocument: sections, copies, the page walk, the paper sizes,
// container names, the finishing of a load and the binary form.
#include "src/app/printing/VXPrintTemplateDocument.h"

#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Keeps a print template as a tree of six sections, their pages and the pages' containers, and
// copies, resets, searches, names and serialises that tree. Copying clones the pages and then
// points them at their new owner, which works only while a shared pointer holds the document. Load
// resets, reads properties and sections in the order Store wrote them, and then either finishes
// the document or resets it again. The loops over a section's pages skip null entries, and the
// stored page count leaves them out too.
constexpr WORD kDocumentVersion = 1;

// The caller passes its own line number, so the log entry points at the check that failed and not
// at this helper. Without a current log nothing is reported.
void DocumentLogFailedLoad(const char16_t* reason, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    CString text(u"Print: a print template could not be read: ");
    text += reason;
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Sections and properties

VXPrintTemplateDocument::SSection::SSection(const SSection& other)
    : Kind(other.Kind), Flow(other.Flow), Reserved(other.Reserved) {
  // Null entries are dropped, so a copied section can be shorter than its source: of A, null, B
  // the copy holds clones of A and B. The reserved size is merely an upper bound.
  Pages.reserve(other.Pages.size());
  for (const auto& page : other.Pages)
    if (page) Pages.push_back(std::static_pointer_cast<VXPrintTemplatePage>(page->Clone()));
}

VXPrintTemplateDocument::SSection& VXPrintTemplateDocument::SSection::operator=(const SSection& other) {
  // The copy is built as a temporary and then moved in, so an exception while cloning a page
  // leaves this section as it was. Assigning a temporary selects the move operator, which keeps
  // this operator from calling itself.
  if (this != &other) *this = SSection(other);
  return *this;
}

VXPrintTemplateDocument::SProperties::SProperties() : PreviewPages{u"auto"} {
  // A default section has the Kind of the static pages, 5, so each one gets its index here. Reset
  // relies on this when it assigns fresh properties.
  for (int i = 0; i < kSectionCount; ++i) Sections[static_cast<size_t>(i)].Kind = i;
}

void VXPrintTemplateDocument::SProperties::GetPageSize(float& width, float& height) const {
  // A custom size returns before the swap at the end, so Orientation has no effect on it.
  if (PaperId == 0) {
    width = Width;
    height = Height;
    return;
  }
  const SPrintPaperSize* paper = ::FindPaperSize(PaperId);
  if (!paper) {
    width = 8.0f;
    height = 11.5f;
    return;
  }
  // A row of 210 x 297 mm gives 21.0 x 29.7 in centimetres; a row of 8.5 x 11 inches gives 612 x
  // 792 in the default branch, and 792 x 612 once turned for landscape.
  switch (Unit) {
    case ePrintUnitMillimetre: width = paper->fWidthMM, height = paper->fHeightMM; break;
    case ePrintUnitCentimetre: width = paper->fWidthMM / 10.0f, height = paper->fHeightMM / 10.0f; break;
    case ePrintUnitInch: width = paper->fWidthInch, height = paper->fHeightInch; break;
    default: width = paper->fWidthInch * 72.0f, height = paper->fHeightInch * 72.0f; break;
  }
  if (Orientation == eOrientationLandscape) std::swap(width, height);
}

CString VXPrintTemplateDocument::SProperties::GetOrientationText() const {
  return CRKResManager::Instance()->GetString(Orientation == eOrientationLandscape ? u"IDS_VXPRINTUI_PO_LANDSCAPE"
                                                                                   : u"IDS_VXPRINTUI_PO_PORTRAIT");
}

// ---------------------------------------------------------------------------
// Copies and the page walk

VXPrintTemplateDocument::~VXPrintTemplateDocument() = default;

VXPrintTemplateDocument& VXPrintTemplateDocument::operator=(const VXPrintTemplateDocument& other) {
  if (this == &other) return *this;
  Props = other.Props;
  Modified = other.Modified;
  FilePath = other.FilePath;
  // The clones that came with Props still refer to the source document; without this step a page
  // of the copy would lead back to the source.
  AdoptPages();
  return *this;
}

void VXPrintTemplateDocument::AdoptPages() {
  // The result is empty when no shared pointer owns this document, and the pages would then be
  // handed an empty pointer.
  const std::shared_ptr<VXPrintTemplateDocument> self = weak_from_this().lock();
  for (SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) page->SetDocument(self);
}

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateDocument::Clone() const {
  // The new document needs its owner before the assignment runs, because AdoptPages takes the
  // reference for the pages from that owner.
  auto document = std::make_shared<VXPrintTemplateDocument>();
  *document = *this;
  return document;
}

void VXPrintTemplateDocument::Reset() {
  // Pages are reset before the lists that hold them are dropped, since a caller of GetAllPages or
  // FindPageByGuid may still share one and would otherwise keep its containers too.
  for (SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) page->Reset();
  Props = SProperties();
  Modified = 0;
  FilePath.Empty();
}

void VXPrintTemplateDocument::GetAllPages(std::vector<std::shared_ptr<VXPrintTemplatePage>>& pages) const {
  // The caller's old entries are discarded. The new ones are the document's own pages, not copies.
  pages.clear();
  for (const SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) pages.push_back(page);
}

std::shared_ptr<VXPrintTemplatePage> VXPrintTemplateDocument::FindPageByGuid(const CString& guid) const {
  // An empty guid is compared like any other, so it would match a page whose Guid is empty.
  for (const SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page && page->Data.Guid == guid) return page;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Containers

CString VXPrintTemplateDocument::MakeContainerName(const VXPrintTemplateContainer& container) const {
  const int type = container.GetObjectType();
  // Counting named containers only is what lets FinishLoad number as it goes: with two named texts
  // the next one gets 3, and once that has its name the following one gets 4.
  UINT n = 1;
  for (const SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page)
        for (const auto& c : page->Containers)
          if (c && c->GetObjectType() == type && !c->Data.Name.IsEmpty()) ++n;
  return FormatContainerName(container, n);
}

CString VXPrintTemplateDocument::MakeContainerName(const VXPrintTemplateContainer& container,
                                                   const VXPrintTemplatePage& page) {
  const int type = container.GetObjectType();
  // A container that is already in the page's list counts itself: the first of its type gets 1
  // while it is still outside the list, and 2 once it is in it.
  UINT n = 1;
  for (const auto& c : page.Containers)
    if (c && c->GetObjectType() == type) ++n;
  return FormatContainerName(container, n);
}

CString VXPrintTemplateDocument::FormatContainerName(const VXPrintTemplateContainer& container, UINT index) {
  // The mask is a resource, so a translation can place the type name and the number in its own
  // order.
  CString name = CRKResManager::Instance()->GetString(u"IDS_VXPRINTUI_CONTAINER_NAME_MASK");
  name.Replace(u"{name}", container.GetObjectTypeName(true).GetString());
  name.Replace(u"{index}", VXNLSLocale().Number(index, 1024, 0, nullptr).GetString());
  return name;
}

void VXPrintTemplateDocument::ClearContainerMarks() {
  for (SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page)
        for (const auto& c : page->Containers)
          if (c) c->Data.Flags &= ~DWORD(VXPrintTemplateContainer::eFlagPlaceholder);
}

void VXPrintTemplateDocument::FinishLoad() {
  // Expansion is done for every page before any naming starts, so the naming below works on the
  // containers as expansion leaves them.
  for (SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) page->ExpandFillContainers();
  for (SSection& section : Props.Sections)
    for (auto page = section.Pages.rbegin(); page != section.Pages.rend(); ++page) {
      if (!*page) continue;
      auto& containers = (*page)->Containers;
      // Walking backwards gives the last container the lowest number: three unnamed texts A, B, C
      // on the only page become C 1, B 2, A 3, because each name given raises the next count by
      // one.
      for (auto c = containers.rbegin(); c != containers.rend(); ++c) {
        if (!*c || !(*c)->Data.Name.IsEmpty()) continue;
        (*c)->Data.Name = MakeContainerName(**c);
        Modified = 1;
      }
    }
}

// ---------------------------------------------------------------------------
// Paper sizes

bool VXPrintTemplateDocument::FindPaperSize(const CString& name, SPrintPaperSize& paper) {
  // The leading :: reaches the global table lookup; without it the name would resolve to this
  // class's own function. The caller's paper is left untouched when no row matches.
  const SPrintPaperSize* row = ::FindPaperSize(name.GetString());
  if (!row) return false;
  paper = *row;
  return true;
}

void VXPrintTemplateDocument::FillPaperList(std::vector<SPrintPaperSize>& papers) {
  const auto rows = PaperSizes();
  papers.assign(rows.begin(), rows.end());
}

// ---------------------------------------------------------------------------
// The binary form

void VXPrintTemplateDocument::StoreProperties(CRKFile& file) const {
  // The sequence of these lines is the format, so a change here needs the same change in
  // LoadProperties. BelongsToDatabase is not written and has its default 1 after a binary load.
  const SProperties& p = Props;
  file << p.DocumentType << p.DatabaseId << p.Flags;
  file << p.Names << p.Descriptions << p.Groups << p.PreviewImages;
  file << p.Unit << p.PaperId << p.Orientation << p.Width << p.Height;
  p.Grid.Store(file);
  file << p.SnapWidth << p.SnapHeight << p.PreviewPages << p.SortProfile;
  file << kDocumentVersion << static_cast<DWORD>(p.Properties.size());
  for (const auto& [name, value] : p.Properties) file << kDocumentVersion << name << value;
}

void VXPrintTemplateDocument::LoadProperties(CRKFile& file) {
  SProperties& p = Props;
  file >> p.DocumentType >> p.DatabaseId >> p.Flags;
  file >> p.Names >> p.Descriptions >> p.Groups >> p.PreviewImages;
  file >> p.Unit >> p.PaperId >> p.Orientation >> p.Width >> p.Height;
  p.Grid.Load(file);
  file >> p.SnapWidth >> p.SnapHeight >> p.PreviewPages >> p.SortProfile;
  WORD version = 0;
  DWORD count = 0;
  file >> version >> count;
  for (DWORD i = 0; i < count; ++i) {
    CString name, value;
    file >> version >> name >> value;
    p.Properties.emplace(std::move(name), std::move(value));  // a name read twice keeps its first value
  }
}

void VXPrintTemplateDocument::StoreSections(CRKFile& file) const {
  file << kSectionCount;
  for (const SSection& section : Props.Sections) {
    file << kDocumentVersion << section.Kind << section.Flow << section.Reserved;
    // The count must equal the number of pages written: for A, null, B it is 2. Counting the null
    // as well would make LoadSections read a third page from the bytes of the next section.
    DWORD pages = 0;
    for (const auto& page : section.Pages) pages += page ? 1 : 0;
    file << kDocumentVersion << pages;
    for (const auto& page : section.Pages)
      if (page) page->Store(file);
  }
}

bool VXPrintTemplateDocument::LoadSections(CRKFile& file) {
  int sections = 0;
  file >> sections;
  // Only six sections exist: another count is no document of ours, and
  // nothing after it is read.
  if (sections != kSectionCount) {
    DocumentLogFailedLoad(u"it does not hold six sections", __LINE__);
    return false;
  }
  const auto self = weak_from_this().lock();
  for (SSection& section : Props.Sections) {
    WORD version = 0;
    DWORD pages = 0;
    // The version variable is filled twice because StoreSections writes two such words, one for
    // the section and one for its list of pages.
    file >> version >> section.Kind >> section.Flow >> section.Reserved >> version >> pages;
    section.Pages.clear();
    for (DWORD i = 0; i < pages; ++i) {
      auto page = std::make_shared<VXPrintTemplatePage>(self);
      // After a page that fails, the position of the next one in the stream is unknown, so reading
      // stops; Load then drops the pages already taken.
      if (!page->Load(file)) return false;
      section.Pages.push_back(page);
    }
  }
  return true;
}

bool VXPrintTemplateDocument::Store(CRKFile& file) const {
  VXPrintTemplateBase::Store(file);
  file << kDocumentVersion;
  StoreProperties(file);
  StoreSections(file);
  return true;
}

bool VXPrintTemplateDocument::Load(CRKFile& file) {
  // Becomes true only when LoadSections succeeds, so an exception and a false answer both end in
  // the reset below.
  bool read = false;
  try {
    VXPrintTemplateBase::Load(file);
    // Must come before LoadProperties, whose emplace keeps an existing entry: a property left from
    // an earlier content would win over the one in the stream.
    Reset();
    WORD version = 0;
    file >> version;
    LoadProperties(file);
    read = LoadSections(file);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const std::exception& e) {
    DocumentLogFailedLoad(CString(e.what()).GetString(), __LINE__);
  }
  // Nothing half read stays in the document.
  if (!read) {
    Reset();
    return false;
  }
  // Default names depend on a count over the whole document, so they can be given only after the
  // last page is in.
  FinishLoad();
  return true;
}
