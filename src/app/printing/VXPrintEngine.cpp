// VXPrintEngine: the layout of a print set (see VXPrintEngine.h).
#include "src/app/printing/VXPrintEngine.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/query/RKVarParser.h"
#include "imaging/VXPIP.h"
#include "src/app/printing/VXPERenderBase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintEngineGroup.h"
#include "src/app/printing/VXPrintEngineLoader.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "src/app/settings/RKVarContext.h"

namespace {

CRKEngine5* PrintEngineAppCatalogue() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// The pages of the section run and of the group under way; closing one
// gives each of its pages the run's size.
struct VXPrintEngine::SLayoutRun {
  UINT P = 1;
  UINT F = 1;
  UINT GroupNumber = 0;
  std::vector<std::shared_ptr<VXPrintPage>> Section;
  std::vector<std::shared_ptr<VXPrintPage>> Group;
  void CloseSection() {
    for (auto& page : Section) page->SectionPageCount = static_cast<UINT>(Section.size());
    Section.clear();
  }
  void CloseGroup() {
    for (auto& page : Group) page->GroupPageCount = static_cast<UINT>(Group.size());
    Group.clear();
  }
};

VXPrintEngine::VXPrintEngine(CTZLLogfile* log, const std::shared_ptr<VXPrintTemplateDocument>& document)
    : m_log(log), m_template(document) {
  CRKEngine5* catalogue = PrintEngineAppCatalogue();
  const DWORD mask = CRKVarContext::eContextPrint | CRKVarContext::eContextApp |
                     (catalogue ? DWORD(CRKVarContext::eContextEngine) : DWORD(0));
  m_varContext = std::make_unique<CRKVarContext>(catalogue, mask);
  m_printVars = dynamic_cast<VXPrintVarContext*>(m_varContext->GetContext(CRKVarContext::eContextPrint));
  if (m_printVars) {
    m_printVars->SetEngine(this);
    if (m_template) m_printVars->SetDocument(m_template);
  }
}

// Nothing of the engine goes while a loader may still use it: the queue is
// emptied and the loaders ended first.
VXPrintEngine::~VXPrintEngine() {
  AsynchClear();
  StopLoaders();
  try {
    m_renderer.reset();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  try {
    if (m_printVars) m_printVars->SetEngine(nullptr);
    m_varContext.reset();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  try {
    ImageCacheClear();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_pages.clear();
  m_groups.clear();
  m_template.reset();
}

CRKEngine5* VXPrintEngine::Catalogue() const { return PrintEngineAppCatalogue(); }

void VXPrintEngine::LoadTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document) {
  ImageCacheClear();
  m_template.reset();
  m_pages.clear();
  m_template = document;
  if (m_printVars) m_printVars->SetDocument(m_template);
}

void VXPrintEngine::SetRenderContext(VXPERenderContext* context) { (void)context; }

void VXPrintEngine::SetResolution(int horizontal, int vertical) {
  if (m_printVars) m_printVars->SetResolution(horizontal, vertical);
}

void VXPrintEngine::SetCurrentFile(UINT fileId, UINT index) {
  if (m_varContext) m_varContext->SetFile(fileId, false);
  if (m_printVars) m_printVars->SetFile(fileId, index);
}

void VXPrintEngine::SetCurrentContainer(const std::shared_ptr<VXPrintTemplateContainer>& container,
                                        const std::shared_ptr<VXPrintPage>& page) {
  if (m_printVars) m_printVars->SetContainer(container, page);
}

UINT VXPrintEngine::GetCurrentFile() const { return m_varContext ? m_varContext->GetCurrentFile() : 0; }
UINT VXPrintEngine::GetCurrentFileIndex() const { return m_printVars ? m_printVars->GetFileIndex() : 0; }

bool VXPrintEngine::ExpandVariables(const CString& text, CString& out, bool skipUnknown, bool xmlEscape) {
  return m_varContext && m_varContext->m_parser && m_varContext->m_parser->Parse(text, out, skipUnknown, xmlEscape, false);
}

void VXPrintEngine::RefreshVariables() {
  if (!m_printVars) return;
  const UINT file = GetCurrentFile();
  const UINT index = GetCurrentFileIndex();
  m_printVars->SetDocument(m_template);
  SetCurrentFile(file, index);
}

void VXPrintEngine::MakePageCurrent(const std::shared_ptr<VXPrintPage>& page, UINT printed) {
  if (!m_printVars) return;
  m_pendingPage = page;
  m_pendingPrinted = printed;
}

void VXPrintEngine::SettlePendingPage() {
  if (!m_pendingPage) return;
  const std::shared_ptr<VXPrintPage> page = std::move(m_pendingPage);
  m_pendingPage.reset();
  m_printVars->SetPage(page, m_pendingPrinted, nullptr);
}

bool VXPrintEngine::IsHiddenByExpression(const CString& expression) {
  if (expression.IsEmpty()) return false;
  SettlePendingPage();
  CString out;
  if (!ExpandVariables(expression, out, true, false) || out.IsEmpty()) return false;
  bool hidden = false;
  return VXXML::ParseBool(out, hidden) && hidden;
}

bool VXPrintEngine::IsPageVisible(const VXPrintTemplatePage& page) { return !IsHiddenByExpression(page.Data.Hidden); }
bool VXPrintEngine::IsContainerVisible(const VXPrintTemplateContainer& container) {
  return !IsHiddenByExpression(container.Data.Hidden);
}

void VXPrintEngine::SortByProfile(std::vector<UINT>& files) const {
  CRKEngine5* catalogue = Catalogue();
  if (!catalogue || !m_template || m_template->Props.SortProfile.IsEmpty() || files.size() < 2) return;
  CRKSortDefinition definition;
  if (!catalogue->GetSortDefinition(m_template->Props.SortProfile, definition)) return;
  CRKSorter(catalogue).SortFiles(files, definition, 0, 0, false);
}

void VXPrintEngine::KeepExistingFiles(std::vector<UINT>& files) const {
  CRKEngine5* catalogue = Catalogue();
  if (!catalogue) return;
  std::erase_if(files, [catalogue](UINT id) { return id == 0 || !catalogue->FileExists(id); });
}

void VXPrintEngine::AddCategoryGroup(UINT id, int level, bool recursive, std::set<UINT>& visited) {
  CRKEngine5* catalogue = Catalogue();
  if (!visited.insert(id).second) return;
  CRKGroup5 category(id);
  if (catalogue->GetGroup(id, &category) != 10001) return;
  auto group = std::make_shared<VXPrintEngineGroup>(level, category.Name());
  category.Files().Convert(group->Files);
  KeepExistingFiles(group->Files);
  SortByProfile(group->Files);
  m_groups.push_back(group);
  if (!recursive) return;
  std::vector<UINT> children = category.Children();
  CRKSorter(catalogue).SortGroups(children, CRKSortDefinition::EOrder(0), VXStringHelper::ECompareMode(0), false);
  for (UINT child : children) AddCategoryGroup(child, level + 1, true, visited);
}

void VXPrintEngine::AddFolderGroup(UINT id, int level, bool recursive, std::set<UINT>& visited) {
  CRKEngine5* catalogue = Catalogue();
  if (!visited.insert(id).second) return;
  CRKFolder5 folder(CRKURI(), id, 0);
  if (catalogue->GetFolder(id, &folder) != 10001) return;
  auto group = std::make_shared<VXPrintEngineGroup>(level, CString(folder.URI().LastName().c_str()));
  // A folder's own record lists the files the catalogue holds for it; only
  // sets kept elsewhere (the caller's, collections) can name removed files.
  group->Files = folder.Files();
  SortByProfile(group->Files);
  m_groups.push_back(group);
  if (!recursive) return;
  std::vector<UINT> children = folder.Children();
  CRKSorter(catalogue).SortFolders(children, CRKSortDefinition::EOrder(0), VXStringHelper::ECompareMode(0));
  for (UINT child : children) AddFolderGroup(child, level + 1, true, visited);
}

void VXPrintEngine::AddCollectionGroup(int id, int level, bool recursive, std::set<int>& visited) {
  CRKEngine5* catalogue = Catalogue();
  if (!visited.insert(id).second) return;
  CRKCollection* collection = catalogue->CollectionManager().GetCollection(id, false);
  if (!collection) return;
  auto group = std::make_shared<VXPrintEngineGroup>(level, collection->Name());
  collection->GetOids(group->Files);
  KeepExistingFiles(group->Files);
  SortByProfile(group->Files);
  m_groups.push_back(group);
  if (!recursive) return;
  std::vector<int> children;
  for (const VXGroupBase* child : collection->Children())
    if (child) children.push_back(child->ID());
  for (int child : children) AddCollectionGroup(child, level + 1, true, visited);
}

void VXPrintEngine::BuildGroups(const SFileSource& source) {
  m_groups.clear();
  CRKEngine5* catalogue = Catalogue();
  if (!catalogue || !catalogue->IsOpen()) return;
  const bool recursive = source.Mode == 1;
  switch (source.SourceType) {
    case eSourceCategories: {
      std::vector<UINT> ids = source.Ids;
      CRKSorter(catalogue).SortGroups(ids, CRKSortDefinition::EOrder(0), VXStringHelper::ECompareMode(0), false);
      std::set<UINT> visited;
      for (UINT id : ids) AddCategoryGroup(id, 0, recursive, visited);
      break;
    }
    case eSourceFolders: {
      std::vector<UINT> ids = source.Ids;
      CRKSorter(catalogue).SortFolders(ids, CRKSortDefinition::EOrder(0), VXStringHelper::ECompareMode(0));
      std::set<UINT> visited;
      for (UINT id : ids) AddFolderGroup(id, 0, recursive, visited);
      break;
    }
    case eSourceCollections: {
      std::set<int> visited;
      for (UINT id : source.Ids) AddCollectionGroup(static_cast<int>(id), 0, recursive, visited);
      break;
    }
    case eSourceFiles: {
      auto group = std::make_shared<VXPrintEngineGroup>();
      group->Files = source.Ids;
      KeepExistingFiles(group->Files);
      SortByProfile(group->Files);
      m_groups.push_back(group);
      break;
    }
    default:
      break;
  }
}

std::shared_ptr<VXPrintPage> VXPrintEngine::MakePage(UINT type, const std::shared_ptr<VXPrintTemplatePage>& templatePage,
                                                     UINT printed, UINT sectionPage, UINT firstFile) {
  auto page = std::make_shared<VXPrintPage>();
  page->SectionType = type;
  page->Position = static_cast<UINT>(m_pages.size()) + 1;
  page->PrintedNumber = printed;
  page->SectionPageNumber = sectionPage;
  page->FirstFileNumber = firstFile;
  page->Engine = this;
  page->TemplatePage = templatePage;
  return page;
}

void VXPrintEngine::LayCoverOrStatic(int section, UINT type, bool allPages, SLayoutRun& run) {
  const auto& pages = m_template->Props.Sections[section].Pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]) continue;
    const UINT firstFile = type == VXPrintPage::eBackCover ? run.F : 1;
    const UINT printed = type == VXPrintPage::eBackCover ? 0 : run.P;
    auto page = MakePage(type, pages[i], printed, static_cast<UINT>(i) + 1, firstFile);
    MakePageCurrent(page, run.P);
    if (allPages || IsPageVisible(*pages[i])) {
      m_pages.push_back(page);
      run.Section.push_back(page);
      ++run.P;
    }
  }
  run.CloseSection();
}

void VXPrintEngine::LayGroups(bool allPages, SLayoutRun& run) {
  using Doc = VXPrintTemplateDocument;
  const auto& sections = m_template->Props.Sections;
  const auto& headers = sections[Doc::eSectionGroupHeader].Pages;
  const auto& bodies = sections[Doc::eSectionGroupPage].Pages;
  const auto& footers = sections[Doc::eSectionGroupFooter].Pages;
  const auto anyVisible = [this](const std::vector<std::shared_ptr<VXPrintTemplatePage>>& list) {
    return std::any_of(list.begin(), list.end(), [this](const auto& t) { return t && IsPageVisible(*t); });
  };

  for (size_t gi = 0; gi < m_groups.size(); ++gi) {
    const std::shared_ptr<VXPrintEngineGroup> group = m_groups[gi];
    if (!allPages && group->Files.empty()) continue;
    ++run.GroupNumber;
    // A page of the group under way; kept pages join the layout and the run.
    const auto groupPage = [&](UINT type, const std::shared_ptr<VXPrintTemplatePage>& t, UINT printed,
                               UINT sectionPage) {
      auto page = MakePage(type, t, printed, sectionPage, run.F);
      // One allocation for the files its containers take.
      if (type == VXPrintPage::eGroupPage) page->Files.reserve(t->Containers.size() + 1);
      page->Group = group;
      page->GroupIndex = run.GroupNumber;
      run.Group.push_back(page);
      page->GroupPageNumber = static_cast<UINT>(run.Group.size());
      return page;
    };
    const auto layHeaderOrFooter = [&](UINT type, const std::vector<std::shared_ptr<VXPrintTemplatePage>>& list) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        auto page = groupPage(type, list[i], run.P, static_cast<UINT>(i) + 1);
        MakePageCurrent(page, run.P);
        if (allPages || IsPageVisible(*list[i])) {
          m_pages.push_back(page);
          run.Section.push_back(page);
          ++run.P;
        }
      }
    };

    layHeaderOrFooter(VXPrintPage::eGroupHeader, headers);
    run.CloseSection();

    if (allPages) {
      for (size_t i = 0; i < bodies.size(); ++i) {
        if (!bodies[i]) continue;
        auto page = groupPage(VXPrintPage::eGroupPage, bodies[i], run.P, static_cast<UINT>(i) + 1);
        MakePageCurrent(page, run.P);
        m_pages.push_back(page);
        run.Section.push_back(page);
        ++run.P;
      }
      run.CloseSection();
      layHeaderOrFooter(VXPrintPage::eGroupFooter, footers);
      run.CloseSection();
      run.CloseGroup();
      continue;
    }

    // The group pages: rounds over the group-page templates until the files
    // run out; under the default flow the next group's files continue on the
    // same pages.
    const std::vector<UINT>* files = &group->Files;
    size_t cursor = 0;
    size_t rotation = 0;
    UINT kept = 0;
    bool finished = false;
    const auto filler = [&](const std::shared_ptr<VXPrintTemplatePage>& t, UINT printed, UINT sectionPage) {
      auto page = groupPage(VXPrintPage::eGroupPage, t, printed, sectionPage);
      page->Filler = true;
      m_pages.push_back(page);
      run.Section.push_back(page);
      MakePageCurrent(page, run.P);
      ++run.P;
    };
    const auto endOfGroup = [&]() {
      if (anyVisible(footers) || anyVisible(headers)) {
        finished = true;
        return;
      }
      switch (sections[Doc::eSectionGroupPage].Flow) {
        case Doc::eFlowDefault: {
          size_t next = gi + 1;
          while (next < m_groups.size() && m_groups[next]->Files.empty()) ++next;
          if (next < m_groups.size()) {
            gi = next;
            files = &m_groups[next]->Files;
            cursor = 0;
          } else {
            finished = true;
          }
          return;
        }
        case Doc::eFlowOdd:
          if (run.P % 2 == 0 && !bodies.empty()) filler(bodies[rotation], run.P, kept + 1);
          break;
        case Doc::eFlowEven:
          if (run.P % 2 == 1 && !bodies.empty()) filler(bodies[rotation], run.P, kept + 1);
          break;
        default:
          break;
      }
      finished = true;
    };
    const auto place = [&](VXPrintPage& page) {
      const UINT id = (*files)[cursor++];
      page.Files.push_back(id);
      ++run.F;
      m_usedFiles.Set(id);
    };

    while (!finished && cursor < files->size() && !bodies.empty()) {
      bool consumed = false;
      for (size_t ti = 0; ti < bodies.size() && !finished; ++ti) {
        const auto& t = bodies[ti];
        if (!t) continue;
        auto page = groupPage(VXPrintPage::eGroupPage, t, run.P, kept + 1);
        m_pages.push_back(page);
        MakePageCurrent(page, run.P);
        if (!IsPageVisible(*t)) {
          run.Group.pop_back();
          m_pages.pop_back();
          continue;
        }
        run.Section.push_back(page);
        ++run.P;
        ++kept;
        rotation = (ti + 1) % bodies.size();
        for (const auto& container : t->Containers) {
          if (!container || !(container->Data.Flags & VXPrintTemplateContainer::eFlagConsumesFile)) continue;
          if (cursor < files->size()) {
            place(*page);
            consumed = true;
          }
          if (cursor >= files->size()) {
            endOfGroup();
            if (finished) break;
          }
        }
        if (!consumed && !finished && cursor < files->size()) {
          if (t->Data.Flags & VXPrintTemplatePage::eFlagConsumesFile) {
            place(*page);
            consumed = true;
            if (cursor >= files->size()) endOfGroup();
          } else {
            page->Files.push_back((*files)[cursor]);
            ++run.F;
          }
        }
      }
      if (!consumed) break;
    }

    const bool hasFooter = anyVisible(footers);
    const bool headerFollows = anyVisible(headers);
    const int flowBefore = hasFooter ? sections[Doc::eSectionGroupFooter].Flow
                                     : (headerFollows ? sections[Doc::eSectionGroupHeader].Flow : -1);
    if (!bodies.empty() && ((flowBefore == Doc::eFlowOdd && run.P % 2 == 0) ||
                            (flowBefore == Doc::eFlowEven && run.P % 2 == 1)))
      filler(bodies[rotation], run.P, kept + 1);
    run.CloseSection();

    layHeaderOrFooter(VXPrintPage::eGroupFooter, footers);

    if (headerFollows && !bodies.empty()) {
      const int flow = sections[Doc::eSectionGroupHeader].Flow;
      if ((flow == Doc::eFlowOdd && run.P % 2 == 0) || (flow == Doc::eFlowEven && run.P % 2 == 1))
        filler(bodies.front(), 0, kept + 1);
    }
    run.CloseSection();
    run.CloseGroup();
  }
}

bool VXPrintEngine::CreateLayout(const SFileSource& source, bool allPages) {
  m_pages.clear();
  m_usedFiles.Clear();
  if (!m_template) return false;
  using Doc = VXPrintTemplateDocument;
  const bool dynamic = m_template->Props.DocumentType == Doc::eDocumentDynamic;
  if (allPages) {
    m_groups.assign(1, std::make_shared<VXPrintEngineGroup>());
  } else if (dynamic) {
    BuildGroups(source);
    if (m_groups.empty()) return false;
  }
  SLayoutRun run;
  if (!dynamic) {
    LayCoverOrStatic(Doc::eSectionPages, VXPrintPage::eStaticPage, allPages, run);
  } else {
    LayCoverOrStatic(Doc::eSectionFrontCover, VXPrintPage::eFrontCover, allPages, run);
    LayGroups(allPages, run);
    LayCoverOrStatic(Doc::eSectionBackCover, VXPrintPage::eBackCover, allPages, run);
  }
  SettlePendingPage();
  OnLayoutCreated(source);
  if (m_printVars) m_printVars->UpdateDocumentFiles();
  return true;
}
