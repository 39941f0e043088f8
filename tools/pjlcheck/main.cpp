// pjlcheck FOLDER: the job header is put together from names that meet only at run time: the walk
// decides each group of the command file by its name, the group rules name settings, model values and
// services and entries of those groups, the command texts name placeholder values. A
// name that is not there sends nothing and says nothing, so the build checks them all against the
// data files in FOLDER (ZELTOR_M.ZPD, and ZELTOR_D.ZPD for the names a service takes from the model)
// and fails, naming each, when one is missing. Exit 0 all found, 1 a name missing, 2 bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "command_file.h"
#include "model_lookups.h"
#include "pjl_job_header.h"
#include "pjl_placeholders.h"
#include "rdr_pdev.h"

namespace {

constexpr DWORD kGroupLimit = 512;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Field(const CHAR* text, size_t room) { return std::string(text, strnlen(text, room)); }

const PjlCommandGroup* FindGroup(const PjlCommandGroup* groups, const char* name) {
    for (DWORD g = 0; groups != nullptr && g < kGroupLimit && groups[g].szName[0] != 0; ++g)
        if (Field(groups[g].szName, sizeof groups[g].szName) == name) return &groups[g];
    return nullptr;
}

std::set<std::string> EntryNames(const PjlCommandGroup& group) {
    std::set<std::string> names;
    for (auto* e = static_cast<const PjlCommandEntry*>(group.pEntries); e != nullptr && e->szName[0] != 0; ++e)
        names.insert(Field(e->szName, sizeof e->szName));
    return names;
}

// Every placeholder of every text in a table: parsed whole, naming a value that exists.
int CheckPlaceholders(const PjlCommandGroup* groups, const char* table) {
    int missing = 0;
    for (DWORD g = 0; groups != nullptr && g < kGroupLimit && groups[g].szName[0] != 0; ++g) {
        for (auto* e = static_cast<const PjlCommandEntry*>(groups[g].pEntries); e && e->szName[0] != 0; ++e) {
            const std::string text = Field(e->szText, sizeof e->szText);
            for (size_t at = text.find("%s{"); at != std::string::npos; at = text.find("%s{", at + 3)) {
                PjlPlaceholder ph;
                BOOL present = FALSE;
                const bool parsed = Pjl_ParsePlaceholder(text.c_str() + at, &ph, &present) && present;
                if (parsed && Pjl_IsPlaceholderName(ph.szName, ph.bApi)) continue;
                std::fprintf(stderr, "pjlcheck: %s, group %s, entry %s: %s \"%s\"\n", table,
                             Field(groups[g].szName, 32).c_str(), Field(e->szName, 32).c_str(),
                             parsed ? "no value has the placeholder name" : "the placeholder does not parse",
                             parsed ? ph.szName : text.substr(at, 40).c_str());
                ++missing;
            }
        }
    }
    return missing;
}

struct RuleNames {
    const char* group;
    std::set<std::string> offered;
    int missing = 0;
};

void CheckEntry(void* user, LPCSTR entry) {
    auto* r = static_cast<RuleNames*>(user);
    if (r->offered.count(entry) != 0) return;
    std::fprintf(stderr, "pjlcheck: the rule of group %s sends entry \"%s\", which the command file's group lacks\n",
                 r->group, entry);
    r->offered.insert(entry);  // named once
    ++r->missing;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: pjlcheck FOLDER   (the folder of ZELTOR_M.ZPD and ZELTOR_D.ZPD)\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    if (!Rdr_LoadModelDataFrom(Wide(folder).c_str())) {
        std::fprintf(stderr, "pjlcheck: cannot load the model data %sZELTOR_D.ZPD\n", folder.c_str());
        return 1;
    }
    // The device record is large; only its command tables are used.
    auto* pdev = static_cast<RDR_PDEV*>(std::calloc(1, sizeof(RDR_PDEV)));
    if (pdev == nullptr) return 1;
    pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->dwSize = sizeof(RDR_PDEV);
    pdev->pdmWork = &pdev->dmWork;
    if (!Pjl_LoadCommandFileFrom(pdev, Wide(folder + "ZELTOR_M.ZPD").c_str())) {
        std::fprintf(stderr, "pjlcheck: cannot read the command file %sZELTOR_M.ZPD\n", folder.c_str());
        return 1;
    }

    int missing = CheckPlaceholders(pdev->pStartCommandTable, "PJL_StartCommand") +
                  CheckPlaceholders(pdev->pBeginPageTable, "BeginPage") +
                  CheckPlaceholders(pdev->pEndCommandTable, "PJL_EndCommand");
    const PjlCommandGroup* start = pdev->pStartCommandTable;
    for (DWORD g = 0; start != nullptr && g < kGroupLimit && start[g].szName[0] != 0; ++g) {
        const std::string name = Field(start[g].szName, sizeof start[g].szName);
        if (Pjl_IsDecidedGroup(name.c_str())) continue;
        std::fprintf(stderr, "pjlcheck: group %s of the command file: no rule or handler decides it\n", name.c_str());
        ++missing;
    }
    // Every rule reads whole (its settings, model values, words and services known); the entries it
    // sends are checked only where the file has its group: the others belong to another model's
    // commands and send nothing here.
    LPCSTR group = nullptr, rule = nullptr;
    for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, &rule); ++i) {
        char error[160];
        if (!Pjl_CheckGroupRule(rule, error, sizeof error)) {
            std::fprintf(stderr, "pjlcheck: the rule of group %s does not read: %s\n", group, error);
            ++missing;
            continue;
        }
        const PjlCommandGroup* g = FindGroup(start, group);
        if (g == nullptr) continue;
        RuleNames names{group, EntryNames(*g)};
        if (!Pjl_ListGroupRuleEntries(group, rule, CheckEntry, &names)) {
            std::fprintf(stderr, "pjlcheck: the entries of the rule of group %s cannot be listed\n", group);
            ++missing;
        }
        missing += names.missing;
    }
    Pjl_FreeCommandTables(pdev);
    std::free(pdev);
    if (missing) std::fprintf(stderr, "pjlcheck: %d names of the job header missing\n", missing);
    return missing ? 1 : 0;
}
