/*
 * Maps small numeric handle values to shared objects in one table guarded by a single mutex.
 * Adding stores a reference under a fresh number, a lookup hands out a further shared reference,
 * and removal moves the table's own reference to the caller, so an object lives on while anyone
 * still holds one.
 */
#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

std::mutex g_lock;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& Table() {
    // Allocated once and never deleted, so code that runs during static destruction still finds a
    // live table.
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>();
    return *table;
}
// Multiples of 4 from 0x1000 on, as real handles look; they never wrap in a test's lifetime.
uintptr_t g_next = 0x1000;

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_lock);
    uintptr_t value = g_next;
    g_next += 4;
    Table().emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> GetHandleAny(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> GetHandle(HANDLE h, HandleKind kind) {
    auto object = GetHandleAny(h);
    return object && object->kind() == kind ? object : nullptr;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    if (it == Table().end()) return nullptr;
    // Moved out before the erase, so the object's destructor cannot run while g_lock is held.
    auto object = std::move(it->second);
    Table().erase(it);
    return object;
}

}  // namespace plat
