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

// What a fire tells of a sink beyond its result: it threw while it was
// called (the fire went on with the next), or it was a sink of another
// process that did not answer within the call limit or whose process went,
// and was disconnected as Unadvise would.
struct SinkFailure {
  enum class Kind { kThrew, kNoAnswer, kGone };
  DWORD cookie = 0;
  Kind kind = Kind::kThrew;
  HRESULT hr = S_OK;
};

// The connection point of a container for one dispatch event interface.
// The sinks sit in an array of slots: 4 at the first Advise, doubled when
// none is free; a slot that Unadvise empties stays in the array and is
// taken again by the next Advise. A connection's cookie is its slot's
// index + 1. The container keeps a reference to it and calls Detach when it
// goes. Like its container it belongs to one thread and takes no lock.
class COMP_API ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : m_container(container), m_iid(iid) {}

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  // E_POINTER for a null argument; a sink that does not answer the event
  // interface is CONNECT_E_CANNOTCONNECT (another failure of its
  // QueryInterface is returned as it is); CONNECT_E_ADVISELIMIT when the
  // slots cannot grow.
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  // CONNECT_E_NOCONNECTION for a cookie of 0, past the slots or of an empty slot.
  HRESULT Unadvise(DWORD dwCookie) override;
  // Over a snapshot of the occupied slots in slot order; E_OUTOFMEMORY
  // when it cannot be made.
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

  // Calls Invoke of the sink in each slot, in slot order, over the slots
  // there were when the fire started (a slot emptied meanwhile is skipped):
  // the event's id, DISPATCH_METHOD, the user's default locale and a copy of
  // the arguments of its own for each sink (its references and texts freed
  // once it returned), each sink held for its call. The result of the last
  // Invoke; S_OK with no sink. A sink that fails or throws does not keep
  // the next from being called; a sink of another process that does not
  // answer, or whose process has gone, is disconnected. Failures beyond a
  // result are told in `failures` when given.
  HRESULT Fire(DISPID dispid, DISPPARAMS* params, std::vector<SinkFailure>* failures = nullptr);
  // Drops the sinks and the container (which is going).
  void Detach();
  // Empties the slots of sinks whose process has gone (the runtime calls it
  // on the point's thread when a connection to another process closes).
  void DropGoneSinks(std::vector<SinkFailure>* failures = nullptr);
  // The occupied slots.
  size_t SinkCountForTesting() const;

 private:
  ~ConnectionPoint() override;
  void DropSlot(size_t slot, IDispatch* sink);

  IConnectionPointContainer* m_container;
  IID m_iid;
  std::vector<IDispatch*> m_sinks;  // null: a free slot
};

// An enumerator over a copy of the values.
COMP_API HRESULT CreateEnumVARIANT(std::vector<VARIANT> items, IEnumVARIANT** ppEnum);

}  // namespace plat::com
