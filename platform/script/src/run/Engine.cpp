// The engine's public face over the runtime: extensions, loading modules
// and prototypes, and the run-state requests (ScriptEngine.h).
#include <exception>
#include <utility>

#include "lex/Lexer.h"
#include "run/Runtime.h"
#include "script/ScriptEngine.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace plat::script {

Runtime::Runtime(IScriptHost* h) : host(h), self(std::make_shared<Runtime*>(this)) {
  err = new ErrObject;
  err->AddRef();
}

Runtime::~Runtime() {
  for (auto& [module, disconnect] : disconnects) disconnect();
  *self = nullptr;
  err->Release();
  if (scope.library) scope.library->Release();
}

namespace {

// The text names the file as a person sees it.
RunError EngineFileNotFound(const CString& file) {
  return RunError{53, u"File not found: '" + plat::DisplayPath(file.str()) + u"'"};
}

}  // namespace

// A file that is neither marked nor valid UTF-8 was written in the ANSI code
// page; reading it so keeps every line instead of stopping at a bad byte.
bool ReadSourceFile(const CString& file, std::u16string* text) {
  HANDLE h = CreateFileW(file.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  if (!ok) return false;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool little = b(0) == 0xFF;
    text->clear();
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text->push_back(static_cast<char16_t>(little ? (b(i) | (b(i + 1) << 8)) : ((b(i) << 8) | b(i + 1))));
    return true;
  }
  const std::string_view view(bytes);
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
    *text = plat::FromUtf8(view.substr(3));
  else if (plat::IsValidUtf8(view))
    *text = plat::FromUtf8(view);
  else
    *text = plat::FromCodePage(view, 1252);
  return true;
}

HRESULT Runtime::Load(const std::u16string& text, const CString& file, Module** loaded) {
  auto module = std::make_unique<Module>();
  module->file = file.str();
  RunError error{0, {}};
  if (!ParseModuleSource(text, scope, module.get(), &error)) {
    SetSyntaxError(error, file);
    return E_FAIL;
  }
  try {
    MakeModuleValues(*module);
  } catch (const RunError& e) {
    SetSyntaxError(e, file);
    return E_FAIL;
  }
  modules.push_back(std::move(module));
  Module* m = modules.back().get();
  // A file loaded again hears its events in its new module only.
  const std::u16string folded = FoldName(m->file);
  for (auto it = disconnects.begin(); it != disconnects.end();) {
    if (FoldName(it->first->file) != folded) {
      ++it;
      continue;
    }
    it->second();
    it = disconnects.erase(it);
  }
  for (const Runtime::EventClass& c : eventClasses) {
    if (c.file != folded) continue;
    std::function<void()> disconnect;
    if (SUCCEEDED(ConnectEventSink(this, m, c.name, c.source, &disconnect)))
      disconnects.emplace_back(m, std::move(disconnect));
  }
  *loaded = m;
  return S_OK;
}

// The module's variables, their arrays made with their bounds.
void Runtime::MakeModuleValues(Module& module) {
  for (const Variable& v : module.vars) {
    VARIANT value = InitialValue(v.type);
    if (v.array) {
      auto* a = new ScriptArray;
      a->elementType = v.type.object ? static_cast<VARTYPE>(VT_DISPATCH) : v.type.vt;
      a->objects = v.type.object;
      value = ArrayValue(a);
      if (!v.bounds.empty()) {
        a->Resize(v.bounds, false);
        a->fixed = true;
      }
    }
    module.values.push_back(std::move(value));
  }
}

// ---- Engine

Engine::Engine(IScriptHost* host) : m_runtime(std::make_unique<Runtime>(host)) {}

Engine::~Engine() = default;

void Engine::SetTypeLibrary(ITypeLib* library) {
  if (library) library->AddRef();
  if (m_runtime->scope.library) m_runtime->scope.library->Release();
  m_runtime->scope.library = library;
  m_runtime->scope.types.reset();
}

void Engine::SetApplicationClass(IDispatch* application) {
  m_runtime->application = application;
  m_runtime->scope.application = application;
}

HRESULT Engine::AddEventClass(const CString& eventClass, IDispatch* source) {
  const std::u16string text = eventClass.str();
  const size_t bar = text.rfind(u"|-");
  if (bar == std::u16string::npos || bar == 0 || bar + 2 >= text.size() || !source) return E_INVALIDARG;
  Runtime::EventClass c{FoldName(text.substr(0, bar)), text.substr(bar + 2), source};
  // The newest module of the file hears the events.
  for (auto it = m_runtime->modules.rbegin(); it != m_runtime->modules.rend(); ++it) {
    if (FoldName((*it)->file) != c.file) continue;
    std::function<void()> disconnect;
    const HRESULT hr = ConnectEventSink(m_runtime.get(), it->get(), c.name, source, &disconnect);
    if (FAILED(hr)) return hr;
    m_runtime->disconnects.emplace_back(it->get(), std::move(disconnect));
    break;
  }
  m_runtime->eventClasses.push_back(std::move(c));
  return S_OK;
}

HRESULT Engine::LoadModule(const CString& file, IDispatch** module) {
  std::u16string text;
  if (!ReadSourceFile(file, &text)) {
    m_runtime->SetSyntaxError(EngineFileNotFound(file), file);
    return E_FAIL;
  }
  return LoadModuleText(CString(text), file, module);
}

HRESULT Engine::LoadModuleText(const CString& text, const CString& file, IDispatch** module) {
  if (module) *module = nullptr;
  try {
    Module* loaded = nullptr;
    const HRESULT hr = m_runtime->Load(text.str(), file, &loaded);
    if (FAILED(hr)) return hr;
    if (module) return CreateModuleObject(m_runtime.get(), loaded, module);
    return S_OK;
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Engine::RunFile(const CString& file) {
  std::u16string text;
  if (!ReadSourceFile(file, &text)) {
    m_runtime->SetSyntaxError(EngineFileNotFound(file), file);
    return E_FAIL;
  }
  return RunText(CString(text), file);
}

HRESULT Engine::RunText(const CString& source, const CString& file) {
  Module* loaded = nullptr;
  HRESULT hr = E_FAIL;
  try {
    hr = m_runtime->Load(source.str(), file, &loaded);
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  const auto it = loaded->procIndex.find(u"main");
  if (it == loaded->procIndex.end()) {
    m_runtime->SetSyntaxError(RunError{35, u"Sub or Function not defined: 'Main'"}, file);
    return E_FAIL;
  }
  return m_runtime->RunProcedure(it->second, {}, nullptr);
}

HRESULT Engine::BindHandler(const CString& prototype, IDispatch** handler) {
  *handler = nullptr;
  auto proto = std::make_unique<Procedure>();
  RunError error{0, {}};
  if (!ParsePrototype(prototype.str(), m_runtime->scope, proto.get(), &error)) {
    m_runtime->SetSyntaxError(error, CString());
    return E_FAIL;
  }
  return CreateHandlerObject(m_runtime.get(), std::move(proto), handler);
}

// ---- run states

RunState Engine::State() const { return m_runtime->State(); }

void Engine::Pause() {
  m_runtime->pauseRequested = true;
  m_runtime->SetAttention();
}

void Engine::Continue() {
  {
    std::lock_guard<std::mutex> hold(m_runtime->lock);
    m_runtime->resumeRequested = true;
    m_runtime->pauseRequested = false;
  }
  m_runtime->wake.notify_all();
  m_runtime->SetAttention();
}

void Engine::Stop() {
  m_runtime->stopRequested = true;
  m_runtime->SetAttention();
  m_runtime->wake.notify_all();
}

void Engine::SetBreakpoint(const CString& file, LONG line, bool on) {
  {
    std::lock_guard<std::mutex> hold(m_runtime->lock);
    const std::pair<std::u16string, LONG> key{FoldName(file.str()), line};
    if (on)
      m_runtime->breakpoints.insert(key);
    else
      m_runtime->breakpoints.erase(key);
  }
  m_runtime->SetAttention();
}

namespace {
void EngineStep(Runtime& rt, Runtime::StepMode mode) {
  {
    std::lock_guard<std::mutex> hold(rt.lock);
    rt.stepMode = mode;
    rt.stepDepth = rt.pausedDepth;
    rt.resumeRequested = true;
  }
  rt.wake.notify_all();
  rt.SetAttention();
}
}  // namespace

void Engine::StepInto() { EngineStep(*m_runtime, Runtime::StepMode::kInto); }
void Engine::StepOver() { EngineStep(*m_runtime, Runtime::StepMode::kOver); }
void Engine::StepOut() { EngineStep(*m_runtime, Runtime::StepMode::kOut); }

void Engine::RunToLine(LONG line) {
  {
    std::lock_guard<std::mutex> hold(m_runtime->lock);
    m_runtime->runToLine = line;
    m_runtime->runToFile = FoldName(m_runtime->pausedFile);
    m_runtime->resumeRequested = true;
  }
  m_runtime->wake.notify_all();
  m_runtime->SetAttention();
}

bool Engine::SetNextStatement(LONG line) {
  bool moved = false;
  Runtime& rt = *m_runtime;
  rt.OnRunThreadDo([&] {
    if (rt.frames.empty() || rt.State() != RunState::kPaused) return;
    Frame& f = *rt.frames.back();
    for (size_t i = 0; i < f.proc->code.size(); ++i) {
      const Instr& in = f.proc->code[i];
      if (in.statement && in.line == line) {
        f.pc = i;
        f.line = line;
        moved = true;
        std::lock_guard<std::mutex> hold(rt.lock);
        rt.pausedLine = line;
        return;
      }
    }
  });
  return moved;
}

LONG Engine::CurrentLine() const {
  std::lock_guard<std::mutex> hold(m_runtime->lock);
  return m_runtime->pausedLine;
}

CString Engine::CurrentFile() const {
  std::lock_guard<std::mutex> hold(m_runtime->lock);
  return CString(m_runtime->pausedFile);
}

std::vector<ScriptFrame> Engine::CallStack() const {
  std::vector<ScriptFrame> out;
  Runtime& rt = *m_runtime;
  rt.OnRunThreadDo([&] {
    for (auto it = rt.frames.rbegin(); it != rt.frames.rend(); ++it)
      out.push_back({CString((*it)->proc->name), CString((*it)->module->file), (*it)->line});
  });
  return out;
}

HRESULT Engine::Evaluate(const CString& expression, VARIANT* value) {
  HRESULT hr = E_FAIL;
  Runtime& rt = *m_runtime;
  const bool ran = rt.OnRunThreadDo([&] {
    if (rt.frames.empty()) return;
    Frame& f = *rt.frames.back();
    ExprPtr expr;
    RunError error{0, {}};
    if (!ParseExpressionIn(expression.str(), rt.scope, f.module, f.proc, &expr, &error)) return;
    // Evaluation may not change the frame's slots count: its names exist already.
    f.slots.resize(f.proc->slots.size());
    // What the expression calls runs past breakpoints and steps.
    const bool wasEvaluating = std::exchange(rt.evaluating, true);
    struct Restore {
      Runtime& rt;
      bool was;
      ~Restore() { rt.evaluating = was; }
    } restore{rt, wasEvaluating};
    try {
      VARIANT v;
      rt.Eval(*expr, f, v);
      VARIANT scratch;
      *value = ValueOf(v, scratch);
      hr = S_OK;
    } catch (const RunError&) {
      hr = E_FAIL;
    }
  });
  return ran ? hr : E_FAIL;
}

const ScriptErrorInfo& Engine::LastError() const { return m_runtime->lastError; }

}  // namespace plat::script
