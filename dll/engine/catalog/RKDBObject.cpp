/*
 * Sets a catalogue record's id at construction and carries it over on copy and assignment.
 */
#include "engine/catalog/RKDBObject.h"

CRKDBObject::CRKDBObject(UINT oid) : m_oid(oid) {}

CRKDBObject::CRKDBObject(const CRKDBObject& other) : CRKBase(other), m_oid(other.m_oid) {}

CRKDBObject& CRKDBObject::operator=(const CRKDBObject& other) {
  m_oid = other.m_oid;
  return *this;
}

CRKDBObject::~CRKDBObject() = default;
