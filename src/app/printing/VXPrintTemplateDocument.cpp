// VXPrintTemplateDocument: sections, copies and the page walk.
#include "src/app/printing/VXPrintTemplateDocument.h"

#include "src/app/printing/VXPrintTemplatePage.h"

VXPrintTemplateDocument::SProperties::SProperties() {
  for (int i = 0; i < kSectionCount; ++i) Sections[static_cast<size_t>(i)].Kind = i;
}

VXPrintTemplateDocument::~VXPrintTemplateDocument() = default;

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateDocument::Clone() const {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props = Props;
  document->Modified = Modified;
  document->FilePath = FilePath;
  for (SSection& section : document->Props.Sections)
    for (auto& page : section.Pages) {
      if (!page) continue;
      auto copy = std::make_shared<VXPrintTemplatePage>(*page);
      copy->SetDocument(document);
      copy->AttachContainers();
      page = copy;
    }
  return document;
}

void VXPrintTemplateDocument::Reset() {
  for (SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) page->Reset();
  Props = SProperties();
  Modified = 0;
}

void VXPrintTemplateDocument::GetAllPages(std::vector<std::shared_ptr<VXPrintTemplatePage>>& pages) const {
  pages.clear();
  for (const SSection& section : Props.Sections)
    for (const auto& page : section.Pages)
      if (page) pages.push_back(page);
}
