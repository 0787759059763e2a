// VXPrintVarContext: the print variables (see VXPrintVarContext.h).
#include "src/app/printing/VXPrintVarContext.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/VXLangString.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintEngineGroup.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/settings/RKVarContext.h"
#include "win32/OleDateTime.h"

namespace {

using PrintVarType = VXPropertySchema::EType;

struct SPrintVarRow {
  int Id;
  const char16_t* Name;
  PrintVarType Type;
};

constexpr PrintVarType kPvInt = VXPropertySchema::TypeInteger;
constexpr PrintVarType kPvReal = VXPropertySchema::TypeReal;
constexpr PrintVarType kPvBool = VXPropertySchema::TypeBool;
constexpr PrintVarType kPvText = VXPropertySchema::TypeString;
constexpr PrintVarType kPvTime = VXPropertySchema::TypeDateTime;

using PV = VXPrintVarContext;
// Create adds one variable per row and nulls it. An id of EVars without a row gets no property,
// and the setters then drop its values without a sign. The "Print.Property." names are missing
// here because SetDocument adds them per template.
constexpr SPrintVarRow kPrintVarRows[] = {
    {PV::eVarSystemTemplates, u"Print.Folders.SystemTemplates", kPvText},
    {PV::eVarUserTemplates, u"Print.Folders.UserTemplates", kPvText},
    {PV::eVarSystemResources, u"Print.Folders.SystemResources", kPvText},
    {PV::eVarTemplateFileName, u"Print.Template.FileName", kPvText},
    {PV::eVarTemplateType, u"Print.Template.Type", kPvText},
    {PV::eVarTemplatePath, u"Print.Template.Path", kPvText},
    {PV::eVarTemplateFolder, u"Print.Template.Folder", kPvText},
    {PV::eVarTemplateName, u"Print.Template.Name", kPvText},
    {PV::eVarTemplateDescription, u"Print.Template.Description", kPvText},
    {PV::eVarTemplateCreated, u"Print.Template.Created", kPvTime},
    {PV::eVarTemplateLastSaved, u"Print.Template.LastSaved", kPvTime},
    {PV::eVarTemplatePageWidth, u"Print.Template.Page.Width", kPvReal},
    {PV::eVarTemplatePageHeight, u"Print.Template.Page.Height", kPvReal},
    {PV::eVarTemplatePageOrientation, u"Print.Template.Page.Orientation", kPvText},
    {PV::eVarTemplateUnit, u"Print.Template.Unit", kPvText},
    {PV::eVarPageNumber, u"Print.Document.PageNumber", kPvInt},
    {PV::eVarPageNumberPrinted, u"Print.Document.PageNumber.Printed", kPvInt},
    {PV::eVarTotalPages, u"Print.Document.TotalPages", kPvInt},
    {PV::eVarDocumentFiles, u"Print.Document.Files", kPvInt},
    {PV::eVarDocumentFilesUnique, u"Print.Document.Files.Unique", kPvInt},
    {PV::eVarPageOrientation, u"Print.Page.Orientation", kPvText},
    {PV::eVarPageOdd, u"Print.Page.Odd", kPvBool},
    {PV::eVarPageEven, u"Print.Page.Even", kPvBool},
    {PV::eVarPageName, u"Print.Page.Name", kPvText},
    {PV::eVarPageDescription, u"Print.Page.Description", kPvText},
    {PV::eVarPageFiles, u"Print.Page.Files", kPvInt},
    {PV::eVarPageFilesUnique, u"Print.Page.Files.Unique", kPvInt},
    {PV::eVarSectionType, u"Print.Section.Type", kPvInt},
    {PV::eVarSectionTypeName, u"Print.Section.TypeName", kPvText},
    {PV::eVarSectionPageNumber, u"Print.Section.PageNumber", kPvInt},
    {PV::eVarSectionTotalPages, u"Print.Section.TotalPages", kPvInt},
    {PV::eVarGroupIndex, u"Print.Group.Index", kPvInt},
    {PV::eVarGroupName, u"Print.Group.Name", kPvText},
    {PV::eVarGroupPageNumber, u"Print.Group.PageNumber", kPvInt},
    {PV::eVarGroupTotalPages, u"Print.Group.TotalPages", kPvInt},
    {PV::eVarGroupLevel, u"Print.Group.Level", kPvInt},
    {PV::eVarFileIndex, u"Print.File.Index", kPvInt},
    {PV::eVarFilePageIndex, u"Print.File.PageIndex", kPvInt},
    {PV::eVarFileHasNext, u"Print.File.HasNext", kPvBool},
    {PV::eVarFileNotHasNext, u"Print.File.NotHasNext", kPvBool},
    {PV::eVarContainerDataSource, u"Print.Container.DataSource", kPvText},
    {PV::eVarContainerConsumedOid, u"Print.Container.ConsumedOid", kPvInt},
    {PV::eVarContainerName, u"Print.Container.Name", kPvText},
    {PV::eVarContainerWidth, u"Print.Container.Width", kPvReal},
    {PV::eVarContainerHeight, u"Print.Container.Height", kPvReal},
    {PV::eVarContainerWidthPixel, u"Print.Container.Width.Pixel", kPvInt},
    {PV::eVarContainerHeightPixel, u"Print.Container.Height.Pixel", kPvInt},
    {PV::eVarContainerColumn, u"Print.Container.Column", kPvInt},
    {PV::eVarContainerRow, u"Print.Container.Row", kPvInt},
    {PV::eVarContainerColumnOdd, u"Print.Container.Column.Odd", kPvBool},
    {PV::eVarContainerColumnEven, u"Print.Container.Column.Even", kPvBool},
    {PV::eVarContainerRowOdd, u"Print.Container.Row.Odd", kPvBool},
    {PV::eVarContainerRowEven, u"Print.Container.Row.Even", kPvBool},
    {PV::eVarContainerZOrder, u"Print.Container.ZOrder", kPvInt},
    {PV::eVarFillPage, u"Print.Process.FillPage", kPvBool},
    {PV::eVarRegularPage, u"Print.Process.RegularPage", kPvBool},
    {PV::eVarOutputFolder, u"Print.Process.OutputFolder", kPvText},
    {PV::eVarOutputFileName, u"Print.Process.OutputFileName", kPvText},
    {PV::eVarDpiHorizontal, u"Print.Process.DPI.Horizontal", kPvInt},
    {PV::eVarDpiVertical, u"Print.Process.DPI.Vertical", kPvInt},
    {PV::eVarDateTime, u"Print.Process.DateTime", kPvTime},
};

// The cast is unchecked, so the application object has to be a COrvidaApp. A null passes through
// it, and the callers test for that.
COrvidaApp* PrintVarApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

// Pixels of a length in the template's unit at a resolution, truncated.
__int64 PrintVarPixels(float value, int unit, int dpi) {
  // 21 cm at 300 dpi is 21 * 300 / 2.54 = 2480.3, so 2480; 8.5 inches give 2550. With any other
  // unit the value counts as pixels already and the resolution plays no part.
  switch (unit) {
    case ePrintUnitCentimetre: return static_cast<__int64>(value * dpi / 2.54);
    case ePrintUnitInch: return static_cast<__int64>(value * dpi);
    case ePrintUnitMillimetre: return static_cast<__int64>(value * dpi / 25.4);
    default: return static_cast<__int64>(value);
  }
}

const char16_t* PrintVarSectionName(UINT type) {
  // The position in the table is the section number, so the order matters: type 1 reads
  // "group-header". The bound below has to grow with the table; a type past it gives an empty
  // text.
  static const char16_t* const names[] = {u"front-cover", u"group-header", u"group-page", u"group-footer",
                                          u"back-cover"};
  return type < 5 ? names[type] : u"";
}

// Marker, selector and inner variable of a name made on demand.
struct SPrintVarName {
  // 0 means that no marker was found; else the value of ERanges that starts the marker's ids.
  int Range = 0;
  CString Selector;
  CString Inner;
  // Set only when marker, dot and a non-empty inner variable are all there. The selector may still
  // be empty.
  bool Valid = false;
};

// "Print.Page:next.File.Name" has its colon at 10 and the next dot at 15, which gives eRangePage,
// the selector "next" (4 characters from 11) and the inner variable "File.Name" (from 16).
SPrintVarName PrintVarSplit(const CString& name) {
  static const std::pair<const char16_t*, int> markers[] = {
      {u"Group:", VXPrintVarContext::eRangeGroup},
      {u"Page:", VXPrintVarContext::eRangePage},
      {u"Container:", VXPrintVarContext::eRangeContainer},
      {u"ContainerName:", VXPrintVarContext::eRangeContainerName}};
  SPrintVarName split;
  // The colon belongs to the marker, so "ContainerName:" is not taken for "Container:". If a name
  // holds several markers, the first in table order wins, not the first in the name.
  for (const auto& [marker, range] : markers)
    if (name.Find(marker) >= 0) {
      split.Range = range;
      break;
    }
  const int colon = name.Find(u':');
  // The search starts behind the colon, since the dots before it, as in "Print.", separate nothing
  // here. A selector therefore ends at its first dot and cannot contain one.
  const int dot = colon < 0 ? -1 : name.Find(u'.', colon + 1);
  // Range stays set although Valid is false: CreateProperty still makes a variable for such a
  // name, and PrepareProperty leaves it null.
  if (split.Range == 0 || dot < 0) return split;
  split.Selector = name.Mid(colon + 1, dot - colon - 1);
  split.Inner = name.Mid(dot + 1);
  split.Valid = !split.Inner.IsEmpty();
  return split;
}

// A 1-based number, "first" or "last" over count entries: 0-based, or -1.
int PrintVarOrdinal(const CString& selector, size_t count) {
  // Must come before "first", which would otherwise return index 0 into an empty list.
  if (count == 0) return -1;
  if (selector == u"first") return 0;
  if (selector == u"last") return static_cast<int>(count) - 1;
  if (selector.IsEmpty()) return -1;
  // Only plain digits pass, so signs and blanks are refused, and the narrowing to char for stol
  // below loses nothing.
  for (char16_t c : selector.view())
    if (c < u'0' || c > u'9') return -1;
  // Nine digits are at most 999999999, which fits a 32-bit long; a longer number could make stol
  // throw.
  if (selector.GetLength() > 9) return -1;
  const long n = std::stol(std::string(selector.view().begin(), selector.view().end()));
  // Over 20 entries "12" gives 11, while "0" and "21" give -1.
  return n >= 1 && static_cast<size_t>(n) <= count ? static_cast<int>(n - 1) : -1;
}

}  // namespace

VXPrintVarContext::VXPrintVarContext(CRKVarParser* parser) : CRKVarParserContext(parser, kContextID) {
  COrvidaApp* app = PrintVarApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  // The bundle in which PrepareProperty expands inner variables. It is separate so that setting
  // another file there leaves the file this context is at untouched.
  m_private = std::make_unique<CRKVarContext>(engine, engine ? CRKVarContext::eContextEngine : CRKVarContext::eContextApp);
}

// Only the base is copied; the members start from their default initialisers in the header, and
// the private bundle is built anew because a unique_ptr cannot be shared.
VXPrintVarContext::VXPrintVarContext(const VXPrintVarContext& other) : CRKVarParserContext(other) {
  COrvidaApp* app = PrintVarApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  m_private = std::make_unique<CRKVarContext>(engine, engine ? CRKVarContext::eContextEngine : CRKVarContext::eContextApp);
}

VXPrintVarContext::~VXPrintVarContext() {
  // In a destructor the virtual call ends in this class's Reset, even if the object is of a
  // derived class. The variables are deleted while the base still exists.
  Reset();
  m_private.reset();
}

CRKVarParserContext* VXPrintVarContext::Clone() const { return new VXPrintVarContext(*this); }

void VXPrintVarContext::Create() {
  VXPClear();
  // The templates come first because the setters skip an id that has no property yet.
  for (const SPrintVarRow& row : kPrintVarRows) AddTemplate(row.Type, row.Id, 0, row.Name, 0, 0, nullptr, nullptr);
  for (const SPrintVarRow& row : kPrintVarRows) SetNull(row.Id);
  // Has to follow the loop that nulls everything, or the resolution would be lost again. 72 is
  // also what SetContainer falls back to.
  SetResolution(72, 72);
  PrepareData();
}

void VXPrintVarContext::PrepareData() {
  COrvidaApp* app = PrintVarApp();
  if (!app) return;
  const CString shared = app->GetPrintingFolder();
  SetText(eVarSystemTemplates, shared);
  SetText(eVarUserTemplates, app->GetUserPrintingFolder());
  // No separator is added, so the shared folder has to end in a backslash.
  SetText(eVarSystemResources, shared + u"resources\\");
}

// This and the next three setters do nothing for an id without a property, so callers need not ask
// first whether Create has run.
void VXPrintVarContext::SetInt(int id, __int64 value) {
  if (VXProperty* p = VXPGetProperty(id)) p->SetInt(value);
}
void VXPrintVarContext::SetBool(int id, bool value) {
  if (VXProperty* p = VXPGetProperty(id)) p->SetBool(value);
}
void VXPrintVarContext::SetText(int id, const CString& value) {
  if (VXProperty* p = VXPGetProperty(id)) p->SetString(value);
}
void VXPrintVarContext::SetNull(int id) {
  if (VXProperty* p = VXPGetProperty(id)) p->SetNull(true);
}

// The counter is one past the last id given out. After three page variables it stands at 20000003,
// so 20000000 to 20000002 are deleted and the next variable starts at 20000000 again.
void VXPrintVarContext::DeleteRange(int& counter, int start) {
  for (int id = start; id < counter; ++id) DeleteTemplate(id, 0);
  counter = start;
}

// The engine pointer stays, so SetDocument can go through here without a new SetEngine.
void VXPrintVarContext::Reset() {
  m_document.reset();
  m_group.reset();
  DeleteRange(m_nextGroup, eRangeGroup);
  DeleteRange(m_nextPage, eRangePage);
  DeleteRange(m_nextContainer, eRangeContainer);
  DeleteRange(m_nextContainerName, eRangeContainerName);
}

void VXPrintVarContext::SetDocument(const std::shared_ptr<VXPrintTemplateDocument>& document) {
  // Runs before the new document is stored, as it clears m_document.
  Reset();
  m_document = document;
  // The properties of the former template have ids without gaps from eVarFirstProperty, so the
  // first id without a property ends the loop. It runs before the null test: without a document
  // none of them remains.
  for (int id = eVarFirstProperty; id <= eVarLastProperty && VXPGetProperty(id); ++id) DeleteTemplate(id, 0);
  if (!document) return;
  const auto& props = document->Props;
  int id = eVarFirstProperty;
  for (const auto& [name, value] : props.Properties) {
    // The ids 50015 to 60014 hold 10000 properties. More are dropped, because the next ids belong
    // to the page variables.
    if (id > eVarLastProperty) break;
    const CString full = CString(u"Print.Property.") + name;
    AddTemplate(VXPropertySchema::TypeString, id, 0, full.GetString(), 0, 0, nullptr, nullptr);
    SetText(id++, value);
  }
  const CString& path = document->FilePath;
  // "C:\a\b.xml" gives the file name "b.xml" and the folder "C:\a", without a closing backslash. A
  // path without a backslash is all file name, with an empty folder.
  const int slash = path.ReverseFind(u'\\');
  SetText(eVarTemplateFileName, slash < 0 ? path : path.Mid(slash + 1));
  SetText(eVarTemplateType, props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic ? u"dynamic" : u"standard");
  SetText(eVarTemplatePath, path);
  SetText(eVarTemplateFolder, slash < 0 ? CString() : path.Left(slash));
  COrvidaApp* app = PrintVarApp();
  const CString language = app ? app->GetLanguage() : CString(u"en");
  SetText(eVarTemplateName, VXLangString::FindByLang(props.Names, language, true, u""));
  SetText(eVarTemplateDescription, VXLangString::FindByLang(props.Descriptions, language, true, u""));
  // The file's times are not read here: the template may not be a file yet.
  if (VXProperty* created = VXPGetProperty(eVarTemplateCreated))
    created->SetDateTime(COleDateTime::GetCurrentTime(), nullptr);
  SetNull(eVarTemplateLastSaved);
  float width = 0.0f, height = 0.0f;
  props.GetPageSize(width, height);
  if (VXProperty* w = VXPGetProperty(eVarTemplatePageWidth)) w->SetReal(width);
  if (VXProperty* h = VXPGetProperty(eVarTemplatePageHeight)) h->SetReal(height);
  SetText(eVarTemplatePageOrientation,
          props.Orientation == VXPrintTemplateDocument::eOrientationLandscape ? u"landscape" : u"portrait");
  SetText(eVarTemplateUnit, VXPrintUnitToString(props.Unit));
  // Taken once per document and not per page, so that every page of a print shows the same time.
  if (VXProperty* now = VXPGetProperty(eVarDateTime)) now->SetDateTime(COleDateTime::GetCurrentTime(), nullptr);
}

void VXPrintVarContext::SetPage(const std::shared_ptr<VXPrintPage>& page, UINT printedNumber,
                                const CString* outputFile) {
  m_page = page;
  // The old container belongs to the page before; the selectors would search for it among the
  // containers of the new one. SetContainer therefore has to follow SetPage.
  m_container.reset();
  m_printedNumber = printedNumber;
  // Without an engine or a page these variables keep their former values; the output names and the
  // variables made on demand are still dealt with below.
  if (m_engine && page) {
    SetInt(eVarPageNumber, page->Position);
    SetInt(eVarPageNumberPrinted, printedNumber);
    SetInt(eVarTotalPages, static_cast<__int64>(m_engine->GetPages().size()));
    // The page's own template decides the orientation; the current document stands in only for a
    // page without a template page.
    const auto document = page->TemplatePage ? page->TemplatePage->Document() : m_document;
    SetText(eVarPageOrientation, document && document->Props.Orientation == VXPrintTemplateDocument::eOrientationLandscape
                                     ? u"landscape"
                                     : u"portrait");
    SetBool(eVarPageOdd, page->Position % 2 == 1);
    SetBool(eVarPageEven, page->Position % 2 == 0);
    SetText(eVarPageName, page->TemplatePage ? page->TemplatePage->Data.Name : CString());
    SetText(eVarPageDescription, page->TemplatePage ? page->TemplatePage->Data.Description : CString());
    // A laid-out page counts its own few files; a bit set as wide as the
    // catalogue for each page would cost more than the layout.
    const auto owner = page->TemplatePage ? page->TemplatePage->Document() : nullptr;
    if (owner && owner->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) {
      // A copy is sorted, since the order of page->Files is what "previous", "next" and the
      // numbers refer to. Files 7, 3, 7 count as 3 files, 2 of them unique.
      std::vector<UINT> files = page->Files;
      std::sort(files.begin(), files.end());
      SetInt(eVarPageFiles, static_cast<__int64>(page->Files.size()));
      SetInt(eVarPageFilesUnique, std::unique(files.begin(), files.end()) - files.begin());
    } else {
      UINT count = 0;
      CBitVector files;
      page->GetFiles(count, files);
      SetInt(eVarPageFiles, count);
      SetInt(eVarPageFilesUnique, files.Count());
    }
    SetInt(eVarSectionType, page->SectionType);
    SetText(eVarSectionTypeName, PrintVarSectionName(page->SectionType));
    SetInt(eVarSectionPageNumber, page->SectionPageNumber);
    SetInt(eVarSectionTotalPages, page->SectionPageCount);
    // Outside a group the numbers become 0, the name null and the level 1, so nothing of the
    // former page's group shows through.
    const bool grouped = page->Group != nullptr;
    SetInt(eVarGroupIndex, grouped ? page->GroupIndex : 0);
    if (grouped)
      SetText(eVarGroupName, page->Group->Name);
    else
      SetNull(eVarGroupName);
    SetInt(eVarGroupPageNumber, grouped ? page->GroupPageNumber : 0);
    SetInt(eVarGroupTotalPages, grouped ? page->GroupPageCount : 0);
    SetInt(eVarGroupLevel, grouped ? page->Group->Level : 1);
    SetBool(eVarFillPage, page->Filler);
    SetBool(eVarRegularPage, !page->Filler);
  }
  if (outputFile) {
    const int slash = outputFile->ReverseFind(u'\\');
    // Unlike the template's folder this one keeps its closing backslash: "C:\out\a.pdf" gives
    // "C:\out\". The file name variable takes the whole path as it was passed.
    SetText(eVarOutputFolder, slash < 0 ? CString() : outputFile->Left(slash + 1));
    SetText(eVarOutputFileName, *outputFile);
  } else {
    SetNull(eVarOutputFolder);
    SetNull(eVarOutputFileName);
  }
  DeleteRange(m_nextPage, eRangePage);
  DeleteRange(m_nextContainer, eRangeContainer);
  DeleteRange(m_nextContainerName, eRangeContainerName);
  const auto group = page ? page->Group : nullptr;
  // Variables made for "Group:" depend on the group's files alone, so they outlive a change of
  // page within the group. Those for pages and containers went above with each page.
  if (group != m_group) {
    DeleteRange(m_nextGroup, eRangeGroup);
    m_group = group;
  }
}

void VXPrintVarContext::UpdateDocumentFiles() {
  // The total counts a file once per page it is on, the set once in all: pages with files 1, 2 and
  // 2, 3 give 4 and 3. Without an engine both variables become 0, not null.
  __int64 total = 0;
  CBitVector unique;
  if (m_engine) {
    for (const auto& page : m_engine->GetPages()) {
      // Entries without a template page and pages the engine does not show add nothing to either
      // count.
      if (!page || !page->TemplatePage || !m_engine->IsPageVisible(*page->TemplatePage)) continue;
      const auto owner = page->TemplatePage->Document();
      if (owner && owner->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) {
        // The page's own files, as GetFiles lists them, without a set per page.
        total += static_cast<__int64>(page->Files.size());
        for (UINT id : page->Files) unique.Set(id);
        continue;
      }
      UINT count = 0;
      CBitVector files;
      page->GetFiles(count, files);
      total += count;
      unique |= files;
    }
  }
  SetInt(eVarDocumentFiles, total);
  SetInt(eVarDocumentFilesUnique, unique.Count());
}

void VXPrintVarContext::SetResolution(int horizontal, int vertical) {
  SetInt(eVarDpiHorizontal, horizontal);
  SetInt(eVarDpiVertical, vertical);
}

void VXPrintVarContext::SetFile(UINT fileId, UINT index) {
  m_fileId = fileId;
  m_fileIndex = index;
  if (!m_page) return;
  // Index 3 on a page whose FirstFileNumber is 13 is file 15 of the whole print, while the page
  // index stays 3. The index is widened first so that the sum is made in 64 bits.
  SetInt(eVarFileIndex, static_cast<__int64>(index) + m_page->FirstFileNumber - 1);
  SetInt(eVarFilePageIndex, index);
  // Read from the page's cursor, not from index, so the cursor has to be in place before this
  // call.
  SetBool(eVarFileHasNext, !m_page->IsCursorAtEnd());
  SetBool(eVarFileNotHasNext, m_page->IsCursorAtEnd());
}

void VXPrintVarContext::SetContainer(const std::shared_ptr<VXPrintTemplateContainer>& container,
                                     const std::shared_ptr<VXPrintPage>& page) {
  m_container = container;
  // Without a container the variables keep their last values, but "Container:" selectors find
  // nothing, as m_container is null.
  if (!container) return;
  const auto& data = container->Data;
  SetText(eVarContainerDataSource, container->GetContentText());
  SetInt(eVarContainerConsumedOid, container->GetFileId());
  SetText(eVarContainerName, data.Name);
  const SPrintRect rect = container->CalcLayoutRect(false, false);
  const int unit = m_document ? m_document->Props.Unit : ePrintUnitInch;
  if (VXProperty* w = VXPGetProperty(eVarContainerWidth)) w->SetReal(rect.Width);
  if (VXProperty* h = VXPGetProperty(eVarContainerHeight)) h->SetReal(rect.Height);
  // The pixel sizes use the resolution set at this moment. A later SetResolution does not
  // recompute them, so it has to come before the container.
  const VXProperty* dpiX = VXPGetProperty(eVarDpiHorizontal);
  const VXProperty* dpiY = VXPGetProperty(eVarDpiVertical);
  SetInt(eVarContainerWidthPixel, PrintVarPixels(rect.Width, unit, dpiX ? static_cast<int>(dpiX->GetInt()) : 72));
  SetInt(eVarContainerHeightPixel, PrintVarPixels(rect.Height, unit, dpiY ? static_cast<int>(dpiY->GetInt()) : 72));
  // DisplayType 0 stands outside the grid and counts as column 1, row 1. In the grid the 0-based
  // GridCol 2 becomes column 3, which is odd.
  const bool inGrid = data.DisplayType != 0;
  const __int64 column = inGrid ? data.GridCol + 1 : 1;
  const __int64 row = inGrid ? data.GridRow + 1 : 1;
  SetInt(eVarContainerColumn, column);
  SetInt(eVarContainerRow, row);
  SetBool(eVarContainerColumnOdd, column % 2 == 1);
  SetBool(eVarContainerColumnEven, column % 2 == 0);
  SetBool(eVarContainerRowOdd, row % 2 == 1);
  SetBool(eVarContainerRowEven, row % 2 == 0);
  SetInt(eVarContainerZOrder, static_cast<__int64>(VXPrintTemplateContainer::GetIndexOnPage(container)) + 1);
  (void)page;
}

VXProperty* VXPrintVarContext::CreateProperty(const CString& name) {
  // Only the range is used here. The full name is kept as the template's name, and PrepareProperty
  // splits it again whenever it works out the value.
  const SPrintVarName split = PrintVarSplit(name);
  int* counter = nullptr;
  switch (split.Range) {
    case eRangeGroup: counter = &m_nextGroup; break;
    case eRangePage: counter = &m_nextPage; break;
    case eRangeContainer: counter = &m_nextContainer; break;
    case eRangeContainerName: counter = &m_nextContainerName; break;
    default: return nullptr;
  }
  // The id alone later tells the range: the third page variable since the last DeleteRange gets
  // 20000002. The type is text even if the inner variable is a number, as the value is the
  // parser's output.
  const int id = (*counter)++;
  AddTemplate(VXPropertySchema::TypeString, id, 0, name.GetString(), 0, 0, nullptr, nullptr);
  VXProperty* property = VXPGetProperty(id);
  if (property) property->SetNull(true);
  return property;
}

UINT VXPrintVarContext::PickContainerFile(const CString& selector) const {
  if (!m_container || !m_page || !m_page->TemplatePage) return 0;
  const auto& list = m_page->TemplatePage->Containers;
  // The size of the list means "not found"; "previous" and "next" then fail their bounds tests and
  // pick nothing.
  size_t at = list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == m_container) at = i;
  std::shared_ptr<VXPrintTemplateContainer> chosen;
  const SPrintGrid grid = m_page->TemplatePage->GetGrid();
  // Signed positions let "above" in row 0 ask for row -1 and get null instead of wrapping round.
  // Containers outside the grid never match, and of several in one cell the first in the list is
  // taken.
  const auto cell = [&](long row, long col) -> std::shared_ptr<VXPrintTemplateContainer> {
    if (row < 0 || col < 0) return nullptr;
    for (const auto& c : list)
      if (c && c->Data.DisplayType != 0 && static_cast<long>(c->Data.GridRow) == row &&
          static_cast<long>(c->Data.GridCol) == col)
        return c;
    return nullptr;
  };
  const long row = static_cast<long>(m_container->Data.GridRow);
  const long col = static_cast<long>(m_container->Data.GridCol);
  if (selector == u"previous") {
    // "previous" and "next" go by the order of the page's list, not by grid position, and do not
    // wrap at its ends.
    if (at < list.size() && at > 0) chosen = list[at - 1];
  } else if (selector == u"next") {
    if (at + 1 < list.size()) chosen = list[at + 1];
  } else if (selector == u"above") {
    chosen = cell(row - 1, col);
  } else if (selector == u"below") {
    chosen = cell(row + 1, col);
  } else if (selector == u"left") {
    chosen = cell(row, col - 1);
  } else if (selector == u"right") {
    chosen = cell(row, col + 1);
  } else if (selector == u"rowfirst") {
    chosen = cell(row, 0);
  } else if (selector == u"rowlast") {
    // With 3 columns this is column 2 and no other: if that cell has no container, nothing is
    // picked, even if column 1 has one. A grid of 0 columns asks for -1 and gets null.
    chosen = cell(row, static_cast<long>(grid.Columns) - 1);
  } else if (selector == u"colfirst") {
    chosen = cell(0, col);
  } else if (selector == u"collast") {
    chosen = cell(static_cast<long>(grid.Rows) - 1, col);
  } else {
    // "first", "last" and numbers count the whole list, containers outside the grid included.
    const int n = PrintVarOrdinal(selector, list.size());
    if (n >= 0) chosen = list[static_cast<size_t>(n)];
  }
  return chosen ? chosen->GetFileId() : 0;
}

UINT VXPrintVarContext::PickNamedContainerFile(const CString& name) const {
  const auto onPage = [&name](const VXPrintTemplatePage& page) -> UINT {
    UINT found = 0;
    for (const auto& c : page.Containers)
      if (c && c->Data.Name == name && c->GetFileId() != 0) found = c->GetFileId();
    return found;
  };
  const auto current = m_page ? m_page->TemplatePage : nullptr;
  // The current page comes before all others; the document is searched only if the name has no
  // file here.
  if (current)
    if (const UINT id = onPage(*current)) return id;
  const auto document = current ? current->Document() : m_document;
  if (!document) return 0;
  using Doc = VXPrintTemplateDocument;
  UINT found = 0;
  // A later hit replaces an earlier one, so the order is a ranking from low to high: a page of
  // eSectionPages beats a group footer, and that beats a cover. Reordering the list changes which
  // file is printed.
  for (int section : {Doc::eSectionFrontCover, Doc::eSectionBackCover, Doc::eSectionGroupHeader,
                      Doc::eSectionGroupPage, Doc::eSectionGroupFooter, Doc::eSectionPages})
    for (const auto& page : document->Props.Sections[section].Pages)
      if (page && page != current)
        if (const UINT id = onPage(*page)) found = id;
  return found;
}

UINT VXPrintVarContext::PickFile(int range, const CString& selector) const {
  switch (range) {
    case eRangeGroup: {
      if (!m_group) return 0;
      // A group knows only "first", "last" and numbers; "previous" or "next" fail the digit test
      // and pick no file.
      const int n = PrintVarOrdinal(selector, m_group->Files.size());
      return n < 0 ? 0 : m_group->Files[static_cast<size_t>(n)];
    }
    case eRangePage: {
      if (!m_page || m_page->Files.empty()) return 0;
      const auto& files = m_page->Files;
      if (selector == u"previous") {
        // With files 5, 8, 9 and 8 as the current file this gives 5; the first file has no
        // predecessor and gives 0.
        for (size_t i = 0; i < files.size(); ++i)
          if (files[i] == m_fileId) return i == 0 ? 0 : files[i - 1];
        return 0;
      }
      // The entry at the cursor is the one not yet taken, so this does not depend on m_fileId. At
      // the end of the list it gives 0.
      if (selector == u"next") return m_page->FileCursor < files.size() ? files[m_page->FileCursor] : 0;
      const int n = PrintVarOrdinal(selector, files.size());
      return n < 0 ? 0 : files[static_cast<size_t>(n)];
    }
    case eRangeContainer: return PickContainerFile(selector);
    case eRangeContainerName: return PickNamedContainerFile(selector);
    default: return 0;
  }
}

void VXPrintVarContext::PrepareProperty(VXProperty* property) {
  if (!property || !property->Template()) return;
  const int id = property->Template()->ID();
  // Fixed variables and template properties have ids below the ranges and got their values from
  // the setters; only those made on demand are worked out here.
  if (id < eRangeGroup) return;
  // Done before anything can fail, so that each return below leaves null and not the value for an
  // earlier file.
  property->SetNull(true);
  const SPrintVarName split = PrintVarSplit(property->Template()->Properties().Name);
  if (!split.Valid || !m_private || !m_private->m_parser) return;
  // Tested from the highest range down, since a container id also exceeds the start of the page
  // range.
  const int range = id >= eRangeContainerName ? eRangeContainerName
                    : id >= eRangeContainer   ? eRangeContainer
                    : id >= eRangePage        ? eRangePage
                                              : eRangeGroup;
  const UINT file = PickFile(range, split.Selector);
  if (file == 0) return;
  m_private->SetFile(file, true);
  CString out;
  // The braces make the inner name a variable again: "File.Name" is parsed as "{File.Name}" for
  // the file just set in the private bundle.
  if (m_private->m_parser->Parse(CString(u"{") + split.Inner + u"}", out, true, false, false))
    property->SetString(out);
}
