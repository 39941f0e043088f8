// The group rules of a pjlcheck built to be refused (tests/tools/CMakeLists.txt): a misspelt service
// in the rule of a group the shipped command file has, a service nothing knows in the rule of a group
// it lacks, which the check reads all the same, and a value no list of the model names.
#include "pjl_group_rules_table.h"

const PjlGroupRule kPjlGroupRules[] = {
    {"Staple", "$stapel"},
    {"NoSuchGroup", "bStaple ? $gone else -"},
    {"Duplex", "nDuplex=PrintKind_Triplex ? DuplexON else DuplexOFF"},
    {"Collate", "dmCollate=1 ? CollateON $collate else CollateOFF"},
    {nullptr, nullptr},
};
