// The control block's feature switches: the base-workspace struct
// FENBA_Features, loaded into the unit library's feature store at every
// start.
#pragma once

// Empties the feature store and fills it from FENBA_Features: logical and
// double scalars, strings, cells of strings (feature lists) and structs of
// strings (feature maps). Anything else is warned about and left out; an
// absent variable leaves the store empty.
void readFeatureStruct();
