/*
 * Keeps the feature switches in one shared map from name to typed value. Setters write single
 * entries, and replaceFeatures swaps in the whole set read from a feature file. Getters look a
 * name up and return a copy; a missing name, or a value of a kind they do not convert, gives the
 * caller's default or an empty container. The map has no lock, so threads that use it must take
 * turns.
 */
#include "unitcore/features.h"

#include <climits>
#include <cmath>

#include "base/feature_store.h"
#include "unitcore/helpers.h"

namespace unitcore {

namespace {

FeatureSet& store() {
    // Built on first use, so a call from another file's static initializer finds it ready.
    static FeatureSet features;
    return features;
}

const FeatureValue* find(const std::string& name) {
    // Searches without operator[], which would add the name and make FeatureIsDefined true for it.
    // The pointer holds only while the entry is in the store.
    const auto found = store().find(name);
    return found == store().end() ? nullptr : &found->second;
}

// The value of `name` as a T, made a T first when it holds another kind.
template <class T>
T& slot(const std::string& name) {
    FeatureValue& value = store()[name];
    // A new name starts as the variant's first kind, a false bool, and is replaced here too. A
    // value of another kind is dropped, so adding to a list under a name that held a string loses
    // the string.
    if (!std::holds_alternative<T>(value)) value = T();
    return std::get<T>(value);
}

bool textAsBoolean(const std::string& text, bool defaultValue) {
    for (const char* yes : {"true", "on", "1", "yes"})
        if (caseInsensitiveEquals(text, yes)) return true;
    for (const char* no : {"false", "off", "0", "no"})
        if (caseInsensitiveEquals(text, no)) return false;
    return defaultValue;
}

}  // namespace

void replaceFeatures(FeatureSet features) { store() = std::move(features); }

}  // namespace unitcore

using namespace unitcore;

void ClearFeatures() { store().clear(); }

void SetFeatureBoolean(const std::string& name, bool value) { store()[name] = value; }
void SetFeatureString(const std::string& name, const std::string& value) { store()[name] = value; }
void SetFeatureDouble(const std::string& name, double value) { store()[name] = value; }
void SetFeatureInteger(const std::string& name, int value) { store()[name] = value; }

void AddToFeatureList(const std::string& name, const std::string& text) { slot<FeatureList>(name).push_back(text); }

void AddToFeatureMap(const std::string& name, const std::string& key, const std::string& text) {
    slot<FeatureMap>(name)[key] = text;
}

bool FeatureIsDefined(const std::string& name) { return find(name) != nullptr; }

bool GetFeatureBooleanWithDefault(const std::string& name, bool defaultValue) {
    const FeatureValue* value = find(name);
    if (!value) return defaultValue;
    if (const bool* b = std::get_if<bool>(value)) return *b;
    if (const double* d = std::get_if<double>(value)) return *d != 0;
    if (const int* i = std::get_if<int>(value)) return *i != 0;
    // Text that is none of the known words, such as "maybe", gives the default rather than false.
    if (const std::string* s = std::get_if<std::string>(value)) return textAsBoolean(*s, defaultValue);
    return defaultValue;
}

std::string GetFeatureStringWithDefault(const std::string& name, const std::string& defaultValue) {
    const FeatureValue* value = find(name);
    const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
    return s ? *s : defaultValue;
}

double GetFeatureDoubleWithDefault(const std::string& name, double defaultValue) {
    const FeatureValue* value = find(name);
    if (!value) return defaultValue;
    if (const double* d = std::get_if<double>(value)) return *d;
    if (const int* i = std::get_if<int>(value)) return *i;
    return defaultValue;
}

int GetFeatureIntegerWithDefault(const std::string& name, int defaultValue) {
    const FeatureValue* value = find(name);
    if (!value) return defaultValue;
    if (const int* i = std::get_if<int>(value)) return *i;
    // Only a whole double within int's range converts: 3.0 gives 3, while 3.5, 1e10 and NaN give
    // the default. The range test must precede the cast, which is undefined for values int cannot
    // hold.
    if (const double* d = std::get_if<double>(value))
        if (std::trunc(*d) == *d && *d >= INT_MIN && *d <= INT_MAX) return static_cast<int>(*d);
    return defaultValue;
}

std::vector<std::string> GetFeatureList(const std::string& name) {
    const FeatureValue* value = find(name);
    if (!value) return {};
    if (const FeatureList* list = std::get_if<FeatureList>(value)) return *list;
    // A single string reads as a list of one element.
    if (const std::string* s = std::get_if<std::string>(value)) return {*s};
    return {};
}

std::map<std::string, std::string> GetFeatureMap(const std::string& name) {
    const FeatureValue* value = find(name);
    const FeatureMap* map = value ? std::get_if<FeatureMap>(value) : nullptr;
    return map ? *map : FeatureMap();
}
