#include "proxy_lookup_thread.h"

#include <memory>
#include <utility>
#include <windows.h>

namespace lic {

namespace {

struct Job {
    std::function<void()> work;
    HMODULE module;
};

// The plug-in may be unloaded while the lookup runs: the reference taken
// for this thread keeps its code mapped until the thread is out of it, and
// the last step gives the reference back without returning into it.
DWORD WINAPI lookUpThread(void* parameter)
{
    Job* job = static_cast<Job*>(parameter);
    const HMODULE module = job->module;
    try {
        const std::unique_ptr<Job> owned(job);
        owned->work();
    } catch (...) {
    }
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

bool proxyLookupOnThread()
{
    return true;
}

bool startLookupThread(std::function<void()> work)
{
    // Taken here, before the thread exists, so that an unload right after
    // this call cannot come first.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&lookUpThread),
                            &module))
        return false;
    auto job = std::make_unique<Job>(Job{std::move(work), module});
    HANDLE thread = CreateThread(nullptr, 0, lookUpThread, job.get(), 0, nullptr);
    if (!thread) {
        FreeLibrary(module);
        return false;
    }
    job.release();
    CloseHandle(thread);
    return true;
}

} // namespace lic
