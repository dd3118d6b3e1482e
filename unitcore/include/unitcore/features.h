// The feature store: hidden switches by name (case-sensitive), read with a
// default at each use. A MATLAB host fills it from the base-workspace struct
// FENBA_Features at every start; console tools and tests set features
// directly or load them from a file.
//
// A feature holds one kind of value: a logical, a string, a double, an
// integer, a list of strings or a map from string to string. Setting a
// feature replaces whatever it held; adding to a list or a map that holds
// another kind starts a new one.
//
// Readers return the default when the feature is absent or its value does
// not answer the question:
// - a boolean query on a double or an integer gives value != 0; on a string
//   it accepts "true", "on", "1", "yes" and "false", "off", "0", "no" in any
//   letter case;
// - a double query accepts doubles and integers; an integer query accepts
//   integers and doubles that hold a whole number of the int range;
// - a string query accepts strings only; GetFeatureList takes a string as a
//   list of one.
#pragma once

#include <map>
#include <string>
#include <vector>

void ClearFeatures();

void SetFeatureBoolean(const std::string& name, bool value);
void SetFeatureString(const std::string& name, const std::string& value);
void SetFeatureDouble(const std::string& name, double value);
void SetFeatureInteger(const std::string& name, int value);
// Appends to the list `name`.
void AddToFeatureList(const std::string& name, const std::string& text);
// Sets `key` of the map `name`.
void AddToFeatureMap(const std::string& name, const std::string& key, const std::string& text);

bool FeatureIsDefined(const std::string& name);
bool GetFeatureBooleanWithDefault(const std::string& name, bool defaultValue);
std::string GetFeatureStringWithDefault(const std::string& name, const std::string& defaultValue);
double GetFeatureDoubleWithDefault(const std::string& name, double defaultValue);
int GetFeatureIntegerWithDefault(const std::string& name, int defaultValue);
// Empty when absent.
std::vector<std::string> GetFeatureList(const std::string& name);
std::map<std::string, std::string> GetFeatureMap(const std::string& name);

// Replaces the store's contents with the features of a text file, one
// "name = value" per line:
//
//     # a comment; blank lines are ignored
//     DebugMessages = true              logical: true or false
//     SchedulerMethod = 2               double: a decimal number
//     DebugMessagesFile = "log.txt"     string, with \" and \\ escapes
//     BlockTypes = ["mult", "add"]      list of strings
//     Paths = {rtl = "out/rtl"}         map of strings
//
// Names are MATLAB identifiers and appear once. A file that cannot be read,
// a malformed line, a value of no known type, a number out of the range of a
// double or a repeated name is refused with an error naming the file and the
// line (FENBA_showErrorMessage), and the store is left as it was.
void LoadFeaturesFromFile(const std::string& path);
