#pragma once
// Connection points (an object's outgoing event interfaces, each with its
// connected sinks) and IEnumVARIANT, the enumerator a collection's
// _NewEnum hands out.
#include <vector>

#include "com/Dispatch.h"
#include "com/Export.h"
#include "win32/Guid.h"

inline constexpr IID IID_IConnectionPointContainer = {0x4B1E2A0D, 0x7C35, 0x4A52, {0x9E, 0x08, 0x13, 0x6F, 0x2D, 0x90, 0xB4, 0x61}};
inline constexpr IID IID_IConnectionPoint = {0x5C2F3B1E, 0x8D46, 0x4B63, {0xAF, 0x19, 0x24, 0x70, 0x3E, 0xA1, 0xC5, 0x72}};
inline constexpr IID IID_IEnumConnections = {0x6D304C2F, 0x9E57, 0x4C74, {0xB0, 0x2A, 0x35, 0x81, 0x4F, 0xB2, 0xD6, 0x83}};
inline constexpr IID IID_IEnumVARIANT = {0x7E415D30, 0xAF68, 0x4D85, {0xC1, 0x3B, 0x46, 0x92, 0x50, 0xC3, 0xE7, 0x94}};

struct CONNECTDATA {
  IUnknown* pUnk = nullptr;  // with a reference for the caller
  DWORD dwCookie = 0;
};

class COMP_API IEnumConnections : public virtual IUnknown {
 public:
  // Up to celt connections; S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG celt, CONNECTDATA* rgcd, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;

 protected:
  ~IEnumConnections() override = default;
};

class IConnectionPointContainer;

class COMP_API IConnectionPoint : public virtual IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // Connects a sink that answers the event interface (CONNECT_E_CANNOTCONNECT
  // otherwise); the cookie names the connection.
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that names no connection.
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

 protected:
  ~IConnectionPoint() override = default;
};

class COMP_API IConnectionPointContainer : public virtual IUnknown {
 public:
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

 protected:
  ~IConnectionPointContainer() override = default;
};

class COMP_API IEnumVARIANT : public virtual IUnknown {
 public:
  // Up to celt values (copies); S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;

 protected:
  ~IEnumVARIANT() override = default;
};

namespace plat::com {

// The connection point of a container for one dispatch event interface.
// The sinks sit in slots; a connection's cookie is its slot's index + 1 (a
// freed slot is taken again by the next Advise). The container keeps a
// reference to it and calls Detach when it goes.
class COMP_API ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : m_container(container), m_iid(iid) {}

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT Unadvise(DWORD dwCookie) override;
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

  // Calls Invoke of every sink connected when the fire starts, in slot
  // order, with the event's id, DISPATCH_METHOD and the user's default
  // locale; the result of the last call, S_OK with no sink. A sink may
  // unadvise itself or others meanwhile.
  HRESULT Fire(DISPID dispid, DISPPARAMS* params);
  // Drops the sinks and the container (which is going).
  void Detach();

 private:
  ~ConnectionPoint() override;

  IConnectionPointContainer* m_container;
  IID m_iid;
  std::vector<IDispatch*> m_sinks;  // null: a free slot
};

// An enumerator over a copy of the values.
COMP_API HRESULT CreateEnumVARIANT(std::vector<VARIANT> items, IEnumVARIANT** ppEnum);

}  // namespace plat::com
