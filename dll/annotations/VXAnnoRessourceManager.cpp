#include "annotations/VXAnnoRessourceManager.h"

VXAnnoRessourceManager::VXAnnoRessourceManager() : m_defaultLayerName(u"Layer") {}
VXAnnoRessourceManager::~VXAnnoRessourceManager() = default;

VXAnnoRessourceManager& VXAnnoRessourceManager::Instance() {
  static VXAnnoRessourceManager manager;
  return manager;
}
