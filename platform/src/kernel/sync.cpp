// Critical sections, events and threads.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "handles.h"
#include "win/files.h"
#include "win/sync.h"

namespace plat {
namespace {

// ---- critical sections ----

std::recursive_mutex* MutexOf(LPCRITICAL_SECTION cs) {
    // The lock lives behind the DebugInfo pointer. This acquire load pairs with the release half
    // of the exchange below, so a thread that sees the pointer also sees a fully built mutex.
    auto* current = static_cast<std::recursive_mutex*>(__atomic_load_n(&cs->DebugInfo, __ATOMIC_ACQUIRE));
    if (current) return current;
    // A section used before it was initialised gets its lock now instead of crashing.
    auto* made = new std::recursive_mutex();
    void* expected = nullptr;
    // Two threads can both find null and both build a mutex, but only one exchange succeeds. The
    // loser finds the winner's pointer in expected, deletes its own mutex and uses the winner's,
    // so both lock the same object.
    if (__atomic_compare_exchange_n(&cs->DebugInfo, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return made;
    delete made;
    return static_cast<std::recursive_mutex*>(expected);
}

// This is the thread id widened to pointer size for storing in OwningThread, not a handle that can
// be waited on. Linux thread ids are positive, so a tag never equals the null that marks a free
// section.
HANDLE ThreadTag() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())); }

// Call this only once the mutex is held: the plain increment of RecursionCount relies on it.
// OwningThread is stored atomically because LeaveCriticalSection reads it before knowing whether
// the caller is the owner.
void NoteEntered(LPCRITICAL_SECTION cs) {
    __atomic_store_n(&cs->OwningThread, ThreadTag(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_RELAXED);
}

// ---- events ----

struct EventObject : KernelObject {
    // Guards signaled. Setters notify while holding it, so a waiter cannot miss a change between
    // testing the flag and going to sleep.
    std::mutex lock;
    std::condition_variable changed;
    // Decides who clears signaled: with true it stays set until ResetEvent, with false the one
    // wait that succeeds clears it.
    bool manualReset = false;
    bool signaled = false;
    HandleKind kind() const override { return HandleKind::Event; }
};

// ---- threads ----

struct ThreadState {
    std::mutex lock;
    // Three different waits share this variable: CreateThread waits for started, the new thread
    // for suspendCount to reach zero, and WaitForSingleObject for done. Notifiers must therefore
    // wake all waiters, since a single wake-up could go to the wrong one.
    std::condition_variable changed;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    DWORD suspendCount = 0;
    DWORD id = 0;
    bool started = false;  // the id is known
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

// The handle's object only shares the state. The running thread owns a reference of its own, so
// the state outlives this object if the handle goes first.
struct ThreadObject : KernelObject {
    std::shared_ptr<ThreadState> state;
    HandleKind kind() const override { return HandleKind::Thread; }
};

void* ThreadMain(void* arg) {
    // The argument is a heap-allocated shared_ptr made by CreateThread. Once the thread has
    // started it belongs to this function, which copies it and frees the original.
    std::shared_ptr<ThreadState> state(*static_cast<std::shared_ptr<ThreadState>*>(arg));
    delete static_cast<std::shared_ptr<ThreadState>*>(arg);
    {
        std::unique_lock<std::mutex> lock(state->lock);
        // The id is published before the suspend wait. In the opposite order CreateThread would
        // block for as long as a thread created suspended was not resumed.
        state->id = GetCurrentThreadId();
        state->started = true;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->suspendCount == 0; });
    }
    // The start routine runs without the lock, so other threads can still wait on this one with a
    // timeout or call ResumeThread.
    DWORD code = state->start(state->parameter);
    std::lock_guard<std::mutex> lock(state->lock);
    state->exitCode = code;
    state->done = true;
    state->changed.notify_all();
    return nullptr;
}

// Returns the predicate's final value, with the lock held again. The predicate is retested after
// each wake-up, so spurious ones do no harm, and a timeout of 0 simply tests it without sleeping.
template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, DWORD ms, Pred pred) {
    if (ms == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

}  // namespace
}  // namespace plat

using namespace plat;

WINPLAT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

WINPLAT_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
    // A null pointer is reported through the return value here, while InitializeCriticalSection
    // returns nothing and leaves only the last error.
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cs = CRITICAL_SECTION{};
    // The count starts at -1 and each entry adds one, so it reads 0 when held once and 1 when the
    // owner has entered twice.
    cs->LockCount = -1;
    cs->SpinCount = dwSpinCount;
    cs->DebugInfo = new std::recursive_mutex();
    return TRUE;
}

WINPLAT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    MutexOf(cs)->lock();
    NoteEntered(cs);
}

WINPLAT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    // The mutex is recursive, so the owner can succeed here again; each success needs its own
    // LeaveCriticalSection.
    if (!cs || !MutexOf(cs)->try_lock()) return FALSE;
    NoteEntered(cs);
    return TRUE;
}

WINPLAT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // DebugInfo is tested directly because MutexOf would create a mutex just to leave it.
    if (!cs || !__atomic_load_n(&cs->DebugInfo, __ATOMIC_ACQUIRE)) return;
    // Leaving a section this thread does not hold would break the lock: ignore it.
    if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != ThreadTag() || cs->RecursionCount <= 0) return;
    // The bookkeeping must be finished before the unlock. Cleared afterwards, OwningThread could
    // wipe out the tag of a thread that had just entered.
    if (--cs->RecursionCount == 0) __atomic_store_n(&cs->OwningThread, static_cast<HANDLE>(nullptr), __ATOMIC_RELAXED);
    __atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_RELAXED);
    MutexOf(cs)->unlock();
}

WINPLAT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    // Swapping in null first means a second delete finds nothing to free, and a later entry gets a
    // new mutex from MutexOf. No thread may hold or wait for the section at this point.
    delete static_cast<std::recursive_mutex*>(__atomic_exchange_n(&cs->DebugInfo, nullptr, __ATOMIC_ACQ_REL));
    cs->OwningThread = nullptr;
    cs->RecursionCount = 0;
    cs->LockCount = -1;
}

WINPLAT_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
    auto event = std::make_shared<EventObject>();
    event->manualReset = bManualReset != 0;
    event->signaled = bInitialState != 0;
    // Windows callers check for ERROR_ALREADY_EXISTS after a create, so a stale error must not
    // remain. The name is ignored and each call makes a separate event.
    SetLastError(ERROR_SUCCESS);
    return AddHandle(event);
}

WINPLAT_API BOOL WINAPI SetEvent(HANDLE hEvent) {
    auto event = GetHandleAs<EventObject>(hEvent, HandleKind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(event->lock);
    // The flag stays set when nobody is waiting, so the next wait returns at once. Setting an
    // auto-reset event twice before any wait still lets only one waiter through.
    event->signaled = true;
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    return TRUE;
}

WINPLAT_API BOOL WINAPI ResetEvent(HANDLE hEvent) {
    auto event = GetHandleAs<EventObject>(hEvent, HandleKind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(event->lock);
    event->signaled = false;
    return TRUE;
}

WINPLAT_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto object = GetHandleAny(hHandle);
    if (object && object->kind() == HandleKind::Event) {
        auto* event = static_cast<EventObject*>(object.get());
        std::unique_lock<std::mutex> lock(event->lock);
        if (!WaitUntil(lock, event->changed, dwMilliseconds, [&] { return event->signaled; })) return WAIT_TIMEOUT;
        // The lock is still held from the test of the flag, so no second waiter can take the same
        // signal.
        if (!event->manualReset) event->signaled = false;
        return WAIT_OBJECT_0;
    }
    if (object && object->kind() == HandleKind::Thread) {
        // Waiting on a thread consumes nothing: done stays true, so any number of waits succeed
        // after the thread ends.
        auto state = static_cast<ThreadObject*>(object.get())->state;
        std::unique_lock<std::mutex> lock(state->lock);
        return WaitUntil(lock, state->changed, dwMilliseconds, [&] { return state->done; }) ? WAIT_OBJECT_0
                                                                                            : WAIT_TIMEOUT;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

WINPLAT_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                       LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->start = lpStartAddress;
    state->parameter = lpParameter;
    state->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the thread; its end is reported through done in the shared state instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Small requests are raised to 64 KiB, so 4096 becomes 65536. Zero keeps the pthread default.
    if (dwStackSize) pthread_attr_setstacksize(&attr, dwStackSize < 65536 ? 65536 : dwStackSize);
    auto* arg = new std::shared_ptr<ThreadState>(state);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // ThreadMain never ran, so the argument is still owned here.
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(state->lock);
        state->changed.wait(lock, [&] { return state->started; });
    }
    // Reading without the lock is fine, as the id is not written again after started is set.
    if (lpThreadId) *lpThreadId = state->id;
    auto object = std::make_shared<ThreadObject>();
    object->state = state;
    return AddHandle(object);
}

WINPLAT_API DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto object = GetHandleAs<ThreadObject>(hThread, HandleKind::Thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    auto& state = *object->state;
    std::lock_guard<std::mutex> lock(state.lock);
    DWORD previous = state.suspendCount;
    // A count of zero is left alone, so resuming a running thread returns 0 and changes nothing.
    // For a thread created suspended, the count goes from 1 to 0, the thread wakes and the call
    // returns 1.
    if (previous && --state.suspendCount == 0) state.changed.notify_all();
    return previous;
}

WINPLAT_API DWORD WINAPI GetCurrentThreadId(void) {
    // Each thread makes the system call once and then reuses its own cached value.
    static thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

WINPLAT_API DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
