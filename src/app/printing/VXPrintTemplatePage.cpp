// VXPrintTemplatePage: construction, copies and the container list.
#include "src/app/printing/VXPrintTemplatePage.h"

#include "src/app/printing/VXPrintTemplateContainer.h"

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
