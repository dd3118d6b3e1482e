// The primitive block vocabulary: every name is a distinct lower camel case
// text, so no two kinds, keys or values of the library can be mistaken for
// one another in a design or its XML.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fsdk/context.h"
#include "primvocabulary.h"
#include "vocabularyfixture.h"

namespace fsdk {
namespace {

TEST(PrimNames, TextsAreDistinctLowerCamelCase) {
    const std::regex camel("[a-z][A-Za-z0-9]*");
    std::set<std::string> seen;
    for (const StaticString* name : test::kPrimVocabulary) {
        const std::string text = name->getString();
        EXPECT_TRUE(std::regex_match(text, camel)) << text;
        EXPECT_TRUE(seen.insert(text).second) << text << " names two constants";
    }
    EXPECT_EQ(296u, seen.size());
}

// The stored design spells every name as the library's table does.
TEST(PrimNames, AStoredDesignWithEveryNameReadsBackUnderEachConstant) {
    ContextMgr current;
    EXPECT_EQ(test::vocabularyMismatches(current.context(), FENBA_PRIM_VOCABULARY_XML, "primVocabulary",
                                         test::kPrimVocabulary),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace fsdk
