// Weak stand-ins for the constraint engine's table builders: without the engine the library starts
// with no constraint feature table and no relation table.
#include "startup/standins.h"

__attribute__((weak)) ConstraintFeature* ConstraintFeatureTable = nullptr;
__attribute__((weak)) ConstraintFeature* BuildConstraintFeatureTable() { return nullptr; }
__attribute__((weak)) void FreeConstraintFeatureTable(ConstraintFeature*) {}
__attribute__((weak)) BOOL SelectBindingEdgeFeature(const OEMDEV*) { return FALSE; }
__attribute__((weak)) BOOL BuildConstraintRelationTable(LONG) { return FALSE; }
__attribute__((weak)) void FreeConstraintRelationTable() {}
