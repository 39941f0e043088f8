// The rows of the job-header group rules (pjl_group_rules_table.cpp), ended by a null group.
#pragma once

struct PjlGroupRule {
    const char* group;
    const char* rule;
};

extern const PjlGroupRule kPjlGroupRules[];
