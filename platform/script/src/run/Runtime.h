#pragma once
// The runner behind Engine: loaded modules, the frames of the running
// procedures, late binding, the Err object, run states and the debugger.
// Runtime.cpp runs instructions and expressions; Calls.cpp calls procedures
// and automation members; Debugging.cpp keeps the run states; Objects.cpp the
// dispatch objects the engine hands out (modules, handlers, event sinks, Err).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "builtins/Builtins.h"
#include "parse/Parser.h"
#include "run/Errors.h"
#include "run/Values.h"
#include "script/ScriptEngine.h"

namespace plat::script {

class ErrObject;

struct Frame {
  Procedure* proc = nullptr;
  Module* module = nullptr;
  std::vector<VARIANT> slots;
  size_t pc = 0;
  LONG line = 0;
  int onError = 0;  // 0 none, 1 Resume Next, 2 GoTo errorTarget
  int errorTarget = -1;
  bool handling = false;  // inside an On Error GoTo handler
  size_t errorPc = 0;     // the instruction that failed
  size_t depth = 0;
};

// Ends the run past every On Error: Stop from the host, or End.
struct RunEnded {
  bool stopped;
};

class Runtime final : public BuiltinHost {
 public:
  explicit Runtime(IScriptHost* host);
  ~Runtime();

  IScriptHost* host;
  ParseScope scope;
  _com_ptr_t<IDispatch> application;
  std::vector<std::unique_ptr<Module>> modules;
  ScriptErrorInfo lastError;

  // ---- loading (Engine.cpp)
  HRESULT Load(const std::u16string& text, const CString& file, Module** loaded);
  void MakeModuleValues(Module& module);
  void SetSyntaxError(const RunError& e, const CString& file);

  // ---- running (Calls.cpp): the outermost call of a run.
  // Calls the procedure with the arguments (references where given as
  // VT_BYREF) and gives its result; E_FAIL after an error (reported), E_ABORT
  // when stopped.
  HRESULT RunProcedure(Procedure* proc, std::vector<VARIANT*> args, VARIANT* result);
  void CallProcedure(Procedure* proc, const std::vector<ExprPtr>& args, Frame& caller, VARIANT* result);
  void EnterFrame(Frame& f, Procedure* proc);

  // ---- expressions and instructions (Runtime.cpp)
  void Execute(Frame& f);
  // An error of the frame's statement: to its On Error, or on to the caller.
  void TakeError(Frame& f, RunError& e);
  void StepForInit(const Instr& in, Frame& f);
  void StepForNext(const Instr& in, Frame& f);
  void StepForEachInit(const Instr& in, Frame& f);
  void StepForEachNext(const Instr& in, Frame& f, bool init);
  void StepReDim(const Instr& in, Frame& f);
  void StepPrint(const Instr& in, Frame& f);
  void Eval(const Expr& e, Frame& f, VARIANT& out);
  void EvalBinary(const Expr& e, Frame& f, VARIANT& out);
  void EvalMember(const Expr& e, Frame& f, VARIANT& out);
  void EvalIndex(const Expr& e, Frame& f, VARIANT& out);
  // The value of a variable or constant where it is, any other value in scratch.
  const VARIANT& Operand(const Expr& e, Frame& f, VARIANT& scratch);
  void Assign(const Expr& target, VARIANT&& value, bool isSet, Frame& f);
  VARIANT* Storage(const Expr& e, Frame& f, const TypeSpec** type);

  // ---- late binding (Calls.cpp)
  void Invoke(IDispatch* object, Expr& site, WORD flags, const std::vector<ExprPtr>& args, Frame& f, VARIANT* out,
              VARIANT* putValue = nullptr);
  DISPID MemberId(IDispatch* object, Expr& site);
  // What a member left in the reference to the array a variable argument
  // held goes back into the variable, when it changed.
  void TakeBackArray(const Expr& variable, Frame& f, ScriptArray& sent, VARIANT& given);
  [[noreturn]] void RaiseCallError(HRESULT hr, EXCEPINFO& excep, IDispatch* object, const std::u16string& member);
  void DefaultValue(const VARIANT& object, VARIANT& out);

  // ---- BuiltinHost
  void CreateObjectOf(const std::u16string& progId, VARIANT& out) override;
  ScriptDialogAnswer ShowScriptDialog(ScriptDialog& dialog) override;
  void DoEventsNow() override;
  void ScalarOf(const VARIANT& v, VARIANT& out) override;

  // ---- run states and debugging (Debugging.cpp)
  void Checkpoint(Frame& f);
  void PauseHere(Frame& f);
  bool OnRunThread() const;
  // Runs the work on the run's thread: at once there or when idle, queued
  // while paused; false while the run is busy elsewhere.
  bool OnRunThreadDo(const std::function<void()>& work);
  void SetAttention();
  RunState State() const { return m_state.load(); }
  void SetState(RunState s);
  void ReportError(const RunError& e, const std::u16string& file);

  enum class StepMode { kNone, kInto, kOver, kOut };
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> pauseRequested{false};
  std::atomic<bool> attention{false};
  bool resumeRequested = false;  // under lock
  StepMode stepMode = StepMode::kNone;
  size_t stepDepth = 0;
  LONG runToLine = 0;
  std::u16string runToFile;
  std::set<std::pair<std::u16string, LONG>> breakpoints;  // folded file, line
  std::deque<std::function<void()>> pausedWork;
  bool paused = false;        // under lock: the run waits in PauseHere
  bool evaluating = false;    // the run thread's: an Evaluate runs, which never pauses
  size_t pausedDepth = 0;     // under lock
  LONG pausedLine = 0;        // under lock
  std::u16string pausedFile;  // under lock

  std::vector<Frame*> frames;
  std::atomic<std::thread::id> runThread{};
  unsigned ticks = 0;
  size_t depth = 0;
  char* stackBase = nullptr;
  size_t stackBudget = 0;
  ErrObject* err = nullptr;
  EXCEPINFO callExcep;       // the exception record of late-bound calls
  std::atomic<int> runs{0};  // nested outermost calls (an event during a run)
  // What the dispatch objects handed out hold: null once the runtime is gone.
  std::shared_ptr<Runtime*> self;
  std::vector<std::pair<Module*, std::function<void()>>> disconnects;  // the event sinks of the modules
  // The event classes "<file>|-<Name>": a module of that file hears the source.
  struct EventClass {
    std::u16string file;  // folded
    std::u16string name;
    _com_ptr_t<IDispatch> source;
  };
  std::vector<EventClass> eventClasses;

 private:
  std::atomic<RunState> m_state{RunState::kIdle};
};

// The Err object of a runtime: Number (default), Description, Source, Raise, Clear.
class ErrObject final : public IDispatch {
 public:
  LONG number = 0;
  std::u16string description;
  std::u16string source;
  void Set(const RunError& e) {
    number = e.number;
    description = e.text;
  }
  void Clear() {
    number = 0;
    description.clear();
    source.clear();
  }
  using IUnknown::QueryInterface;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override;

 private:
  ~ErrObject() override = default;
};

// Whether the object's dispatch ids are its own rather than its class's (a module's).
bool HasOwnDispatchIds(IDispatch* object);
// Whether the object is the engine's own (a module, a handler, an array),
// whose procedures take the language's arrays as they are; every other
// object's members get them as safe arrays.
bool TakesLanguageArrays(IDispatch* object);
// The dispatch object of a loaded module: its public procedures by name.
HRESULT CreateModuleObject(Runtime* runtime, Module* module, IDispatch** out);
// A handler of a prototype, bound to the procedure of its name in the
// runtime's modules (the newest that has it).
HRESULT CreateHandlerObject(Runtime* runtime, std::unique_ptr<Procedure> prototype, IDispatch** out);
// Connects the module to the object's default source interface; E_NOINTERFACE
// when it has none.
HRESULT ConnectEventSink(Runtime* runtime, Module* module, const std::u16string& prefix, IDispatch* source,
                         std::function<void()>* disconnect);

}  // namespace plat::script
