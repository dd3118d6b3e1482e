// The values the feature store holds, shared by the store and its file
// reader.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace unitcore {

using FeatureList = std::vector<std::string>;
using FeatureMap = std::map<std::string, std::string>;
using FeatureValue = std::variant<bool, std::string, double, int, FeatureList, FeatureMap>;
using FeatureSet = std::map<std::string, FeatureValue>;

// Makes `features` the whole contents of the store.
void replaceFeatures(FeatureSet features);

// The features of a feature file's text (see LoadFeaturesFromFile);
// `source` names the file in errors. Throws FENBAException.
FeatureSet parseFeatureText(const std::string& text, const std::string& source);

}  // namespace unitcore
