// Kernel handles of every kind (files, events, threads, tokens, printers...) share one table, so that
// CloseHandle and the type checks of each area see the same objects. A handle is a small number, never a
// pointer, so a stale or forged handle is detected instead of dereferenced.
#pragma once
#include <memory>

#include "win/types.h"

namespace plat {

enum class HandleKind { File, Event, Thread, Token, Printer, Find, Mutex, Mapping, Other };

// Base of every object behind a handle. Close() runs when the last handle is closed.
struct KernelObject {
    virtual ~KernelObject() = default;
    virtual HandleKind kind() const = 0;
    // Called by CloseHandle before the object is released; false makes CloseHandle fail.
    virtual bool Close() { return true; }
};

// Stores the object and returns its new handle (never NULL nor INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of a handle when it is of the given kind, else null (the caller sets ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> GetHandle(HANDLE h, HandleKind kind);
std::shared_ptr<KernelObject> GetHandleAny(HANDLE h);
// Removes the handle; returns the object so the caller can close it, or null when unknown.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE h);

template <class T>
std::shared_ptr<T> GetHandleAs(HANDLE h, HandleKind kind) {
    return std::static_pointer_cast<T>(GetHandle(h, kind));
}

}  // namespace plat
