// The built-in message texts and their formatting.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace unitcore {

struct MessageTemplate {
    const char* key;
    const char* text;  // "%name%" stands for the parameter "name"
};

// Every template of the table, in table order.
const std::vector<MessageTemplate>& messageTable();

// The text of `key` with `params` filled in. A placeholder without a
// parameter stays as written; a key without a template gives
// "KEY (name=value, ...)", or the bare key without parameters.
std::string formatMessage(const std::string& key, const std::map<std::string, std::string>& params);

}  // namespace unitcore
