// A printer's driver stays loaded after its last DC, as the spooler's clients keep it: the next DC of that
// driver finds its libraries loaded and started. A kept driver is let go when one of its files changes,
// when a printer is removed, or when a host asks (PlatReleaseCachedDrivers).
#pragma once
#include <memory>
#include <string>

#include "parent_module.h"
#include "win/spooler.h"

namespace plat::gdi {

// Lets the kept driver of this rendering core go when any of the driver's files is not what it was when it
// was kept (its DCs still open keep their own references). Call before loading the driver's libraries.
void ForgetChangedDriver(const DRIVER_INFO_3W& files);

// Keeps the driver of a DC just created loaded: one reference of its configuration library (null when it
// has none) and its rendering core, with the stamps of the driver's files.
void KeepDriverLoaded(const DRIVER_INFO_3W& files, HMODULE configLibrary, const std::shared_ptr<RenderingCore>& core);

// Lets every kept driver go.
void ReleaseCachedDrivers();

}  // namespace plat::gdi
