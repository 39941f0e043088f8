/*
 * Keeps the process's GDI objects in one table from handle number to shared pointer, guarded by
 * g_lock. AddObject issues the numbers, the lookups return a further reference, so an object
 * outlives the removal of its handle while a caller holds it, and RemoveObject hands the table's
 * reference to its caller. An unknown handle and one of the wrong kind both give null, with no
 * last error set here.
 */
#include "gdi_objects.h"

#include <mutex>
#include <unordered_map>

namespace plat::gdi {
namespace {

std::mutex g_lock;
std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>& Table() {
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>();
    return *table;
}
// Far above the kernel's handle numbers, multiples of 4, never reused.
uintptr_t g_next = 0x01000000;

}  // namespace

uintptr_t AddObject(std::shared_ptr<GdiObject> object) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The first handle is 0x01000000, the next 0x01000004.
    const uintptr_t value = g_next;
    g_next += 4;
    Table().emplace(value, std::move(object));
    return value;
}

std::shared_ptr<GdiObject> GetObject(const void* handle, ObjKind kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end() || it->second->kind() != kind) return nullptr;
    return it->second;
}

std::shared_ptr<GdiObject> GetAnyObject(const void* handle) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<GdiObject> RemoveObject(const void* handle, ObjKind kind) {
    std::shared_ptr<GdiObject> object;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Table().end() || it->second->kind() != kind) return nullptr;
        object = std::move(it->second);
        Table().erase(it);
    }
    return object;  // released outside the lock: its destructor may take other locks
}

}  // namespace plat::gdi
