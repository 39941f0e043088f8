// The stand-in of the outside parent graphics module: it loads a printer's rendering core, asks it for its
// graphics entry points (QueryFunctionTblPtr), calls SetChildInfo, and hands the entry points to the DC by
// function index. Not part of the Windows surface.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "win/modules.h"
#include "win/winddi.h"

namespace plat::gdi {

// Function indexes below this are kept; the entry points GDI knows all lie below it.
inline constexpr ULONG kDrvIndexLimit = 128;

struct RenderingCore {
    HMODULE module = nullptr;
    std::array<PFN, kDrvIndexLimit> fn{};

    template <class F>
    F Get(ULONG index) const {
        return index < fn.size() ? reinterpret_cast<F>(fn[index]) : nullptr;
    }
    RenderingCore() = default;
    RenderingCore(const RenderingCore&) = delete;
    RenderingCore& operator=(const RenderingCore&) = delete;
    ~RenderingCore();  // DrvDisableDriver, then the library is freed
};

// The core in the library at path; one instance per loaded library, shared by every DC that uses it.
// Null with the last error set: the loader's, ERROR_PROC_NOT_FOUND for a library without
// QueryFunctionTblPtr or without an entry point every printer core has, or the error the core set when
// it refused to give its table (ERROR_BAD_DRIVER_LEVEL when it set none).
std::shared_ptr<RenderingCore> LoadRenderingCore(const std::u16string& path);

}  // namespace plat::gdi
