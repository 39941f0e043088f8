// The codes the rendering core decides by (data/setting_codes.zpds, generated as enums) are the values
// the user interface's built-in option lists give the same items: the two must not drift apart.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "setting_codes.h"

namespace {

struct BuiltinList {
    const char* key;
    const char* items;  // name=value ..., or null
};
constexpr BuiltinList kBuiltinLists[] = {
#include "constraints/builtin_option_lists.inc"
};

std::map<std::string, int> ItemsOf(const char* key) {
    std::map<std::string, int> out;
    for (const BuiltinList& list : kBuiltinLists) {
        if (std::strcmp(list.key, key) != 0 || !list.items) continue;
        std::istringstream words(list.items);
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq != std::string::npos) out[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
        }
    }
    return out;
}

template <size_t N>
void ExpectSameValues(const char* list, const char* prefix, const char* itemPrefix, const ZpdValueName (&names)[N]) {
    const std::map<std::string, int> items = ItemsOf(list);
    ASSERT_FALSE(items.empty()) << list;
    int matched = 0;
    for (const ZpdValueName& n : names) {
        std::string item = n.name;
        ASSERT_EQ(item.rfind(prefix, 0), 0u) << item;
        item = itemPrefix + item.substr(std::strlen(prefix));
        const auto it = items.find(item);
        if (it == items.end()) continue;  // an item only the rendering core decides by
        EXPECT_EQ(it->second, n.value) << list << " item " << item;
        ++matched;
    }
    EXPECT_GT(matched, 0) << list << ": no item of the code list is in the option list";
}

TEST(SettingCodes, TheRenderingCoresCodesAreTheOptionListsValues) {
    ExpectSameValues("BindingEdge", "BindingPosition_", "", kBindingPositionNames);
    ExpectSameValues("Nup_op", "NupKind_", "", kNupKindNames);
    ExpectSameValues("ColorSetting", "ColorMatch_", "Color_", kColorMatchNames);
}

}  // namespace
