// The library-wide lock and the tasks: each host thread is one task, whose number and
// error record are given back when the thread ends.
#include <mutex>
#include <vector>

#include "frame/errors.h"
#include "frame/windows.h"
#include "txfile_host.h"

namespace txf {

namespace {

std::mutex g_exportMutex;
thread_local unsigned t_lockDepth = 0;
thread_local uint16_t t_errorMode = 0;

// How many threads hold each task number: as their own task, or by naming it with
// txfile_host_set_task. Guarded by the export lock.
struct TaskTable {
    std::vector<uint32_t> holders = std::vector<uint32_t>(65536);
    uint16_t cursor = 0;  // the last number given out; the next search starts after it
};

TaskTable &Tasks() {
    static auto *table = new TaskTable;  // never destroyed: threads may end after exit
    return *table;
}

// A number no thread holds and no error record names, so that a new task never reads
// a code another task left; 0 when all of them are taken.
uint16_t TakeTaskNumber() {
    ExportLock lock;
    TaskTable &t = Tasks();
    uint16_t n = t.cursor;
    for (unsigned tried = 0; tried < 65535; ++tried) {
        n = static_cast<uint16_t>(n % 65535u + 1u);
        if (t.holders[n] == 0 && !HasErrorRecord(n)) {
            t.cursor = n;
            ++t.holders[n];
            return n;
        }
    }
    return 0;
}

// The calling thread's task. Its own number is taken on first use and, with its error
// record, given back by the destructor when the thread ends. A named task belongs to
// the callers that share it: its record stays.
struct ThreadTask {
    uint16_t own = 0;
    uint16_t named = 0;
    ThreadTask() = default;
    ThreadTask(const ThreadTask &) = delete;
    ThreadTask &operator=(const ThreadTask &) = delete;
    ~ThreadTask() {
        if (!own && !named) return;
        // A thread that ends from inside a call (a signal handler's exit) keeps its task.
        if (t_lockDepth != 0) return;
        ExportLock lock;
        TaskTable &t = Tasks();
        if (named) --t.holders[named];
        if (own) {
            ReleaseErrorRecord(own);
            --t.holders[own];
        }
        // A call from a later thread-exit destructor takes a number afresh.
        own = named = 0;
    }
};

thread_local ThreadTask t_task;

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
    ThreadTask &task = t_task;
    if (task.named) return task.named;
    // While every number is held the thread has no task; the next call tries again.
    if (!task.own) task.own = TakeTaskNumber();
    return task.own;
}

uint16_t SetErrorMode(uint16_t mode) {
    uint16_t old = t_errorMode;
    t_errorMode = mode;
    return old;
}

}  // namespace txf

extern "C" TXFILE_API int txfile_host_set_task(uint16_t task) {
    txf::ExportLock lock;
    txf::ThreadTask &t = txf::t_task;
    txf::TaskTable &table = txf::Tasks();
    if (t.named) --table.holders[t.named];
    t.named = task;
    if (task) ++table.holders[task];
    return 0;
}
