// Support of the application tests (see AppTestSupport.h).

#include "AppTestSupport.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/Platform.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace spryte_test
{

namespace d3dt = platform::d3d11_testing;
namespace ut = platform::testing;

void PreparePlatform()
{
    ut::ResetUserLayer(ut::WindowBackend::Headless);
    ut::SetVBlankWait(false);
    d3dt::Reset();
    d3dt::StartRecording();
    SetDxgiFailure(DxgiFailure::None);
    ClearDxgiLog();
}

// True for the value "1" alone; "0", "true", an empty value and an unset variable give false. The
// null test comes first because a std::string must not be built from a null pointer.
bool RunInline()
{
    const char* setting = std::getenv("SPRYTE_TEST_INLINE");
    return setting && std::string(setting) == "1";
}

// Ends the process with status 1 if the current test has failed so far, else 0. The failures go to
// stderr first, since std::exit leaves before googletest can report them. It has to run inside a
// test, as it reads current_test_info(), and the locals of its callers are not destroyed.
void ExitChild()
{
    const testing::TestResult* result =
        testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
    {
        // failed() holds for EXPECT and ASSERT failures alike; success and skip parts are passed
        // over. A part may have no file name, and "%s" must not get a null pointer.
        const testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.message());
    }
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

// googletest prints a row through this operator when a comparison of rows fails, so a mismatch
// reads as text such as {Update, frame 1, window 1, ...} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const HookRow& r)
{
    return out << "{" << r.hook << ", frame " << r.frame << ", window " << r.window << ", device "
               << r.device << ", presents " << r.presents << ", clears " << r.clears << "}";
}

int CountCalls(const char* name)
{
    int n = 0;
    for (const d3dt::RecordedCall& call : d3dt::RecordedCalls())
        n += call.name == name;
    return n;
}

// Runs body with descriptor 2 pointing at a temporary file and returns what arrived there. Working
// on the descriptor also catches output that bypasses the stdio stream. body has to return
// normally, because the steps that restore stderr follow it.
std::string StderrOf(const std::function<void()>& body)
{
    // Text still buffered from before belongs to the old target; without this flush it would land
    // in the captured text.
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    // dup2 closes the old descriptor 2, so this copy is what keeps the original target open until
    // it is put back.
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    body();
    // Has to come before the restore: what body left in the buffer would otherwise go to the real
    // stderr and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Duplicated descriptors share one file offset, which now stands behind the last byte written,
    // so reading has to go back to the start.
    std::rewind(sink);
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, sink)) > 0;)
        text.append(chunk, n);
    std::fclose(sink);
    return text;
}

// Keeps the lines that begin with the warning prefix, in their order and without the newline. A
// last line with no newline still counts: end becomes text.size(), and at then passes it and ends
// the loop.
std::vector<std::string> WarningLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // Searching backwards from position 0 can match at the start of the line and nowhere else,
        // so a prefix in mid-line does not count.
        if (line.rfind("spryte: warning: ", 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Takes a snapshot at the entry of a hook. The hooks call it before their script, so presents and
// clears made by that script show up in a later row at the earliest.
void ScriptedGame::Log(const char* hook, int inFrame)
{
    rows.push_back({hook, inFrame, ut::LastCreatedWindow() != nullptr,
                    Veko::igpDirectXDeviceMan::GetDevice() != nullptr, ut::PresentCount(),
                    CountCalls("ClearRenderTargetView")});
}

void ScriptedGame::Initialize()
{
    Log("Initialize", 0);
    // A script is optional; calling an empty std::function would throw std::bad_function_call,
    // hence the test here and in the other hooks.
    if (onInitialize)
        onInitialize(*this);
}

void ScriptedGame::LoadContent()
{
    Log("LoadContent", 0);
    if (onLoadContent)
        onLoadContent(*this);
}

void ScriptedGame::UnloadContent()
{
    // Logged with frame 0 although frames have run; expected rows must not carry the last frame
    // number here.
    Log("UnloadContent", 0);
    if (onUnloadContent)
        onUnloadContent(*this);
}

// The one hook that advances frame; Render logs the same number, so the two rows of a frame match.
void ScriptedGame::Update()
{
    ++frame;
    Log("Update", frame);
    // Stops a run that does not quit by itself. With maxFrames 5, updates 1 to 5 reach the script;
    // the sixth records a failure and posts the quit message without calling it.
    if (frame > maxFrames)
    {
        ADD_FAILURE() << "the run did not end by frame " << maxFrames;
        PostQuitMessage(0);
        return;
    }
    if (onUpdate)
        onUpdate(*this);
}

void ScriptedGame::Render()
{
    Log("Render", frame);
    if (onRender)
        onRender(*this);
}

// ---- DXGI factory standing in for the layer's, to fail the refresh-rate query on purpose ----

namespace
{

// Read at each step of a query, so a failure once set applies to later queries too, until
// SetDxgiFailure changes it.
std::atomic<DxgiFailure> gFailure{DxgiFailure::None};
std::atomic<int> gFactoryCalls{0};
// The query runs on the thread of the run; the log needs no lock.
std::vector<std::string> gDxgiLog;

// Forwards everything to the real object; owns one reference of it and logs its last release.
template <class Interface>
class Forwarder : public Interface
{
public:
    // Takes over the reference that the real call returned, hence no AddRef. The label is kept as
    // a pointer and has to outlive the object; the callers pass literals.
    Forwarder(Interface* inner, const char* what) : real(inner), label(what) {}

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override
    {
        // Hands out the real object's interface, so use and release through that pointer bypass
        // the log and the planned failures.
        return real->QueryInterface(riid, ppv);
    }
    ULONG WINAPI AddRef() override { return ++count; }
    // Counts its own references, apart from those of the real object. The last one logs, gives
    // back the single inner reference and deletes the wrapper; left is a local, so it can still be
    // returned afterwards.
    ULONG WINAPI Release() override
    {
        const ULONG left = --count;
        if (left == 0)
        {
            gDxgiLog.push_back(std::string("Release ") + label);
            real->Release();
            delete this;
        }
        return left;
    }
    HRESULT WINAPI SetPrivateData(REFGUID name, UINT size, const void* data) override
    {
        return real->SetPrivateData(name, size, data);
    }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID name, const IUnknown* object) override
    {
        return real->SetPrivateDataInterface(name, object);
    }
    HRESULT WINAPI GetPrivateData(REFGUID name, UINT* size, void* data) override
    {
        return real->GetPrivateData(name, size, data);
    }
    HRESULT WINAPI GetParent(REFIID riid, void** parent) override
    {
        return real->GetParent(riid, parent);
    }

protected:
    Interface* real;
    const char* label;
    // Starts at 1 for the reference the creator hands to its caller.
    ULONG count = 1;
};

class TestOutput : public Forwarder<IDXGIOutput>
{
public:
    explicit TestOutput(IDXGIOutput* inner) : Forwarder(inner, "IDXGIOutput") {}
    HRESULT WINAPI GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* numModes,
                                      DXGI_MODE_DESC* modes) override
    {
        // Logged before the failure check and the real call, so a refused call appears too and
        // *numModes shows what the caller passed in, such as 0 when asking for the count.
        gDxgiLog.push_back("GetDisplayModeList(" + std::to_string(format) + ", " +
                           std::to_string(flags) + ", " +
                           (numModes ? std::to_string(*numModes) : std::string("null")) + ", " +
                           (modes ? "entries" : "null") + ")");
        const DxgiFailure failure = gFailure;
        // A null modes pointer asks for the number of modes, a non-null one for the entries; that
        // is how one method serves two separate failure points.
        if ((failure == DxgiFailure::ModeCount && !modes) ||
            (failure == DxgiFailure::ModeEntries && modes))
            return DXGI_ERROR_INVALID_CALL;
        return real->GetDisplayModeList(format, flags, numModes, modes);
    }
    HRESULT WINAPI WaitForVBlank() override { return real->WaitForVBlank(); }
};

class TestAdapter : public Forwarder<IDXGIAdapter>
{
public:
    explicit TestAdapter(IDXGIAdapter* inner) : Forwarder(inner, "IDXGIAdapter") {}
    HRESULT WINAPI EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        gDxgiLog.push_back("EnumOutputs(" + std::to_string(index) + ")");
        *output = nullptr;
        if (gFailure == DxgiFailure::EnumOutputs)
            return DXGI_ERROR_NOT_FOUND;
        IDXGIOutput* inner = nullptr;
        const HRESULT hr = real->EnumOutputs(index, &inner);
        // Wrapped on success alone, so a failed call leaves the caller's pointer null and its
        // HRESULT unchanged.
        if (SUCCEEDED(hr))
            *output = new TestOutput(inner);
        return hr;
    }
    HRESULT WINAPI GetDesc(DXGI_ADAPTER_DESC* desc) override { return real->GetDesc(desc); }
};

class TestFactory : public Forwarder<IDXGIFactory>
{
public:
    explicit TestFactory(IDXGIFactory* inner) : Forwarder(inner, "IDXGIFactory") {}
    HRESULT WINAPI EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        gDxgiLog.push_back("EnumAdapters(" + std::to_string(index) + ")");
        *adapter = nullptr;
        if (gFailure == DxgiFailure::EnumAdapters)
            return DXGI_ERROR_NOT_FOUND;
        IDXGIAdapter* inner = nullptr;
        const HRESULT hr = real->EnumAdapters(index, &inner);
        if (SUCCEEDED(hr))
            *adapter = new TestAdapter(inner);
        return hr;
    }
    HRESULT WINAPI MakeWindowAssociation(HWND window, UINT flags) override
    {
        return real->MakeWindowAssociation(window, flags);
    }
    HRESULT WINAPI GetWindowAssociation(HWND* window) override
    {
        return real->GetWindowAssociation(window);
    }
    HRESULT WINAPI CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                   IDXGISwapChain** swapChain) override
    {
        // The swap chain comes straight from the real factory, so its release does not appear in
        // the DXGI log.
        return real->CreateSwapChain(device, desc, swapChain);
    }
};

} // namespace

void SetDxgiFailure(DxgiFailure where)
{
    gFailure = where;
}

int CreateDxgiFactoryCalls()
{
    return gFactoryCalls;
}

std::vector<std::string> DxgiLog()
{
    // Returns a copy, which later queries and ClearDxgiLog leave untouched.
    return gDxgiLog;
}

void ClearDxgiLog()
{
    gDxgiLog.clear();
}

} // namespace spryte_test

// Takes the place of the layer's CreateDXGIFactory for the engine library (the program's own
// definition comes first in symbol lookup) and hands out the layer's factory behind one that
// fails where the test says.
extern "C" WINAPI_EXPORT HRESULT WINAPI CreateDXGIFactory(REFIID riid, void** ppFactory)
{
    using namespace spryte_test;
    // Counted and logged before the failure check, so a refused call counts as well.
    ++gFactoryCalls;
    gDxgiLog.push_back(riid == IID_IDXGIFactory ? "CreateDXGIFactory(IDXGIFactory)"
                                                : "CreateDXGIFactory(another interface)");
    *ppFactory = nullptr;
    if (gFailure == DxgiFailure::CreateFactory)
        return E_FAIL;
    using Create = HRESULT (*)(REFIID, void**);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "CreateDXGIFactory"));
    void* inner = nullptr;
    const HRESULT hr = real(riid, &inner);
    if (SUCCEEDED(hr))
        *ppFactory = static_cast<IDXGIFactory*>(new TestFactory(static_cast<IDXGIFactory*>(inner)));
    return hr;
}
