// The library-wide lock and the tasks: each host thread is one task.
#include <atomic>
#include <mutex>

#include "frame/windows.h"
#include "txfile_host.h"

namespace txf {

namespace {

std::mutex g_exportMutex;
thread_local unsigned t_lockDepth = 0;
thread_local uint16_t t_explicitTask = 0;
thread_local uint16_t t_autoTask = 0;
thread_local uint16_t t_errorMode = 0;
std::atomic<uint32_t> g_nextTask{0};

}  // namespace

// The mutex is taken once per thread; nested locks only count, which keeps the hot
// paths that call the host layer from inside an export cheap.
ExportLock::ExportLock() {
    if (t_lockDepth++ == 0) g_exportMutex.lock();
}

ExportLock::~ExportLock() {
    if (--t_lockDepth == 0) g_exportMutex.unlock();
}

uint16_t GetCurrentTask() {
    if (t_explicitTask) return t_explicitTask;
    if (!t_autoTask) t_autoTask = static_cast<uint16_t>(g_nextTask.fetch_add(1) % 65535u + 1u);
    return t_autoTask;
}

uint16_t SetErrorMode(uint16_t mode) {
    uint16_t old = t_errorMode;
    t_errorMode = mode;
    return old;
}

}  // namespace txf

extern "C" TXFILE_API int txfile_host_set_task(uint16_t task) {
    txf::t_explicitTask = task;
    return 0;
}
