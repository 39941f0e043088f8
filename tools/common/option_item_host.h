// A host of the common property sheet as an application plays one: its standard option items (the
// form, orientation, source, copies and collate, print quality, duplex, paper type, pages per sheet
// and the item named by string id 464) and the context it builds from them for a driver's document
// pages (kind 1 or 2), on the settings the driver gave the host. What the pages report is kept. Beside
// them the host's spooler has its own pages per sheet and two-sided items, kept in the host's record
// or in a record it links to.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "settings_records.h"
#include "sheet_session.h"
#include "win/compstui.h"

namespace ztool {

class OptionItemHost {
public:
    struct Heard {
        WORD reason;
        BYTE item;  // DMPubID of the item the call is about
    };
    // The items' parameters: the form, source and paper type texts; the rest are stock texts or numbers.
    OptionItemHost(BYTE kind, HANDLE printer, const DevModeWork& work, const std::vector<std::u16string>& forms,
                   const std::vector<std::u16string>& sources, const std::vector<std::u16string>& types,
                   BYTE spoolPlace = CPSUI_HOST_SPOOL_OWN);
    OptionItemHost(const OptionItemHost&) = delete;
    OptionItemHost& operator=(const OptionItemHost&) = delete;

    // The lParam of the pages' records.
    LPARAM context() const { return reinterpret_cast<LPARAM>(context_.get()); }
    OEMDEV& settings() { return work_.DevMode.OEMDev; }
    DEVMODEW& devmode() { return work_.DevMode.dmPublic; }
    // The standard item of a DMPubID (an empty item when the host has none); the item named 464.
    const OPTITEM& item(BYTE dmPubId) const;
    const OPTITEM& named464() const { return items_.back(); }
    const std::vector<OPTITEM>& items() const { return items_; }
    // The item's chosen parameter as text ("64753" for a string id; the number of a count).
    std::u16string SelText(const OPTITEM& item) const;
    const CPSUIHOSTITEMS& host() const { return host_; }
    // The spooler's pages per sheet (0 one page, 1 two, 2 four) and two-sided (0 off, 1 long edge, 2
    // short edge) items; the record that holds them.
    OPTITEM& spoolLayout() { return spool_[0]; }
    OPTITEM& spoolDuplex() { return spool_[1]; }
    const CPSUIHOSTITEMS& spoolRecord() const { return spoolPlace_ == CPSUI_HOST_SPOOL_LINKED ? linked_ : host_; }
    std::vector<Heard>& heard() { return heard_; }

private:
    static LONG CALLBACK Listen(PCPSUICBPARAM p);
    LPWSTR Text(const std::u16string& t);

    DevModeWork work_;
    std::vector<std::unique_ptr<std::u16string>> texts_;
    std::vector<std::vector<OPTPARAM>> params_;
    std::vector<OPTTYPE> types_;
    std::vector<OPTITEM> items_;
    CPSUIHOSTITEMS host_{};
    OPTITEM spool_[2]{};
    OPTTYPE spoolTypes_[2]{};
    OPTPARAM spoolParams_[2][3]{};
    CPSUIHOSTITEMS linked_{};
    BYTE spoolPlace_;
    std::vector<Heard> heard_;
    std::unique_ptr<SheetSession> context_;
};

// A string id as an item's text or parameter.
inline LPWSTR TextId(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }

}  // namespace ztool
