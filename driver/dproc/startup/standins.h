// Entry points of the constraint engine that the start-up calls. Until the engine's own definitions
// are linked in, startup/standins.cpp gives weak ones that build nothing.
#pragma once
#include "win/types.h"

struct ConstraintFeature;
struct OEMDEV;
struct ModelData;

extern ConstraintFeature* ConstraintFeatureTable;
ConstraintFeature* BuildConstraintFeatureTable();
void FreeConstraintFeatureTable(ConstraintFeature* table);
BOOL SelectBindingEdgeFeature(const OEMDEV* settings);
BOOL BuildConstraintRelationTable(LONG count);
void FreeConstraintRelationTable();

// The loader's call: the binding-edge feature for the built-in default settings (model data loaded).
inline BOOL SelectBindingEdgeFeature(const ModelData* model, const OEMDEV* settings) {
    return model && settings ? SelectBindingEdgeFeature(settings) : FALSE;
}
