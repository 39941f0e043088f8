// The copy-protect dialogs' pieces without a window: which list items stand for the device's strings
// and patterns, the merge of the device's string names into the lists, and the password hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_data.h"
#include "oemdev.h"
#include "dialogs/stamps/copy_protect_controls.h"
#include "framework/page_neighbours.h"
#include "texts/ui_texts.h"

namespace {

constexpr size_t kItem = 146;

struct Lists {
    Lists() { EXPECT_TRUE(ResetBuiltInOptionLists()); }
    ~Lists() { FreeBuiltInOptionLists(); }
};

BYTE* List(const char* name) { return FindBuiltInList(name, 1, nullptr, nullptr); }
const OptionItem* Item(const BYTE* list, int i) { return reinterpret_cast<const OptionItem*>(list + kItem * i); }
std::u16string Text(const BYTE* list, int i) { return std::u16string(Item(list, i)->szText); }

// A device list of kind 6: {number, valid, name} rows.
struct Entry {
    DWORD number;
    BYTE valid;
    const char* name;
};
std::vector<BYTE> DeviceList(std::initializer_list<Entry> entries) {
    std::vector<BYTE> list(388, 0);
    const WORD count = static_cast<WORD>(entries.size());
    std::memcpy(list.data(), &count, 2);
    int i = 0;
    for (const Entry& e : entries) {
        BYTE* at = list.data() + 4 + 48 * i++;
        std::memcpy(at, &e.number, 4);
        at[4] = e.valid;
        std::strncpy(reinterpret_cast<char*>(at + 5), e.name, 42);
    }
    return list;
}

TEST(CopyProtectKit, DeviceStringsAndPatternsAreMarkedInTheirLists) {
    Lists lists;
    const struct {
        const char* list;
        int count;
        std::vector<int> machine;  // positions of the device's items
    } cases[] = {
        {"CPE_String", 16, {8, 9, 10, 11, 12, 13, 14, 15}},
        {"CSE_String", 16, {8, 9, 10, 11, 12, 13, 14, 15}},
        {"CPE_CP_Pattern", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"CSE_CP_Pattern", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        const BYTE* list = List(c.list);
        ASSERT_NE(list, nullptr) << c.list;
        std::vector<int> machine;
        for (int i = 0; i < c.count; ++i)
            if (cpkit::IsMachineItem(Item(list, i))) machine.push_back(i);
        EXPECT_EQ(machine, c.machine) << c.list;
    }
}

// The device names the machine-setting strings by their number among the machine items: a valid entry
// renames its item and marks it reported; an invalid one or a number past the items changes nothing; the
// next merge starts from the pristine texts again.
TEST(CopyProtectKit, TheDeviceNamesItsStringsAndALaterMergeStartsAfresh) {
    Lists lists;
    BYTE* live = List("CPE_String");
    ASSERT_NE(live, nullptr);
    std::vector<BYTE> pristine(live, live + 17 * kItem);
    for (int i = 8; i < 16; ++i) {  // model texts for the machine items
        std::u16string t = u"Machine " + std::u16string(1, char16_t(u'1' + i - 8));
        std::memcpy(pristine.data() + kItem * i + 48, t.c_str(), (t.size() + 1) * 2);
    }
    const std::vector<BYTE> device =
        DeviceList({{1, 1, "Kopie verboten \xC3\xBC"}, {3, 0, "ignored"}, {2, 1, ""}, {9, 1, "past the end"}});
    MergeDeviceStampNames(device.data(), live, pristine.data());
    EXPECT_EQ(Text(live, 8), u"Kopie verboten \u00FC");
    EXPECT_EQ(live[kItem * 8 + 145], 1);
    EXPECT_EQ(Text(live, 9), u"");  // reported without a name: the dialogs leave it out
    EXPECT_EQ(live[kItem * 9 + 145], 1);
    EXPECT_EQ(Text(live, 10), u"Machine 3");
    EXPECT_EQ(live[kItem * 10 + 145], 0);
    EXPECT_EQ(Text(live, 0), std::u16string(Item(pristine.data(), 0)->szText));  // fixed strings untouched
    // A failed refresh merges an empty list: the model's texts come back.
    const std::vector<BYTE> none(388, 0);
    MergeDeviceStampNames(none.data(), live, pristine.data());
    EXPECT_EQ(Text(live, 8), u"Machine 1");
    EXPECT_EQ(live[kItem * 8 + 145], 0);
    EXPECT_EQ(live[kItem * 9 + 145], 0);
}

// A count past the list's eight rows is held to them.
TEST(CopyProtectKit, ADeviceCountPastEightRowsReadsOnlyTheRows) {
    Lists lists;
    BYTE* live = List("CSE_String");
    ASSERT_NE(live, nullptr);
    const std::vector<BYTE> pristine(live, live + 17 * kItem);
    std::vector<BYTE> device = DeviceList({{8, 1, "eighth"}});
    const WORD count = 500;
    std::memcpy(device.data(), &count, 2);
    MergeDeviceStampNames(device.data(), live, pristine.data());
    EXPECT_EQ(Text(live, 15), u"eighth");
}

// Without a working cipher a typed password is not stored as none: the stored one stays and the caller
// learns of it; an empty password stores nothing in any mode.
TEST(CopyProtectKit, APasswordTheCipherCannotEncodeLeavesTheStoredOne) {
    OEMDEV o = {};
    std::memset(o.byCopyProtectPassword, 0x5A, sizeof o.byCopyProtectPassword);
    o.nCopyProtectPasswordLen = 16;
    EXPECT_FALSE(EncodeCopyProtectPassword(nullptr, u"2468", &o));
    EXPECT_EQ(o.nCopyProtectPasswordLen, 16);
    EXPECT_EQ(o.byCopyProtectPassword[0], 0x5A);
    EXPECT_TRUE(EncodeCopyProtectPassword(nullptr, u"", &o));
    EXPECT_EQ(o.nCopyProtectPasswordLen, 0);
    for (BYTE b : o.byCopyProtectPassword) EXPECT_EQ(b, 0);
    WCHAR back[73] = {u'?'};
    DecodeCopyProtectPassword(nullptr, o.byCopyProtectPassword, o.nCopyProtectPasswordLen, 73, back);
    EXPECT_EQ(back[0], 0);
}

}  // namespace
