// State a library keeps for the whole process: built on first use and never destroyed, so that the
// library's services still find it while the process exits; its Close() lets go of what it keeps when
// the library is unloaded. T belongs in an unnamed namespace, so that every library has its own.
#pragma once
#include <new>

template <class T>
T& LibraryLasting() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T();
    return *object;
}

// A namespace-scope object of this type closes LibraryLasting<T>() when the library is unloaded.
template <class T>
struct ClosedAtUnload {
    ~ClosedAtUnload() { LibraryLasting<T>().Close(); }
};
