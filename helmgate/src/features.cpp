/*
 * Fills the feature list from the base workspace variable FENBA_Features, a struct with one field
 * per feature. readFeatureStruct first clears the features, then hands each field to readField,
 * which picks the setter by the MATLAB class of the value. A value of the wrong class or shape
 * gives a warning and is passed over, so one bad field does not stop the ones after it.
 */
#include "helmgate/features.h"

#include <sfuncbase/params.h>

#include <unitcore/features.h>
#include <unitcore/messages.h>

#include "mex.h"

#include <string>

namespace {

void readField(const std::string& name, const mxArray* value) {
    // A field that was never assigned comes back as null; it sets nothing and gives no warning.
    if (!value) return;
    if (mxIsCell(value)) {
        for (std::size_t k = 0; k < mxGetNumberOfElements(value); ++k) {
            const mxArray* element = mxGetCell(value, k);
            // An unset cell is null too, but it is reported: as class double, because MATLAB shows
            // it as an empty double. The reported index counts from 1, so k = 2 is named as 3.
            if (element && mxIsChar(element))
                AddToFeatureList(name, textOf(element));
            else
                FENBA_showWarningMessage("CELLARRAY_ELEMENT_IS_NOT_A_STRING",
                                         {{"fieldname", name},
                                          {"cellelementtype", element ? mxGetClassName(element) : "double"},
                                          {"cellelementindex", std::to_string(k + 1)}});
        }
    } else if (mxIsStruct(value)) {
        // The fields of the nested struct become the keys of a map; only its first element is
        // read.
        for (int f = 0; f < mxGetNumberOfFields(value); ++f) {
            const std::string sub = mxGetFieldNameByNumber(value, f);
            const mxArray* text = mxGetFieldByNumber(value, 0, f);
            if (text && mxIsChar(text))
                AddToFeatureMap(name, sub, textOf(text));
            else
                FENBA_showWarningMessage("SUBFIELD_IS_NOT_A_STRING", {{"subfieldname", sub}, {"fieldname", name}});
        }
    } else if (mxIsLogical(value)) {
        if (mxGetNumberOfElements(value) == 1)
            SetFeatureBoolean(name, mxIsLogicalScalarTrue(value));
        else
            FENBA_showWarningMessage("FIELD_IS_NON_SCALAR_LOGICAL", {{"fieldname", name}});
    } else if (mxIsChar(value)) {
        SetFeatureString(name, textOf(value));
    } else if (mxIsDouble(value)) {
        if (mxGetNumberOfElements(value) == 1)
            SetFeatureDouble(name, mxGetScalar(value));
        else
            FENBA_showWarningMessage("FIELD_IS_NON_SCALAR_DOUBLE", {{"fieldname", name}});
    } else {
        FENBA_showWarningMessage("UNSUPPORTED_FIELD_TYPE", {{"fieldname", name}, {"fieldtype", mxGetClassName(value)}});
    }
}

}  // namespace

void readFeatureStruct() {
    // This comes before the lookup, so that a missing or rejected variable does not leave the
    // features of an earlier call in force.
    ClearFeatures();
    const mxArray* features = mexGetVariablePtr("base", "FENBA_Features");
    if (!features) return;
    if (!mxIsStruct(features)) {
        FENBA_showWarningMessage("FENBA_FEATURES_VARIABLE_NOT_STRUCT");
        return;
    }
    // An empty struct array passes this test; its fields have no element 0, so readField gets null
    // for them.
    if (mxGetNumberOfElements(features) > 1) {
        FENBA_showWarningMessage("FENBA_FEATURES_MULTIPLE_ELEMENTS");
        return;
    }
    for (int f = 0; f < mxGetNumberOfFields(features); ++f)
        readField(mxGetFieldNameByNumber(features, f), mxGetFieldByNumber(features, 0, f));
}
