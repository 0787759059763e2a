#include "engine/query/RKSortDefinition.h"

CRKSortDefinition::CRKSortDefinition() = default;

CRKSortDefinition::~CRKSortDefinition() = default;
