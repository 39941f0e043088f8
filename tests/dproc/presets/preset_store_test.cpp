// The preset store: records through printer data and the user's key in chunks, stores that are cut
// or oversized, the order list, applying a preset to the settings and the selection clamps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "default_settings.h"
#include "installed_printer.h"
#include "stores/preset_store.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Builds preset records in memory, stores them, and loads them into a fresh list to compare names,
// counts and order. Shared presets travel through numbered printer-data chunks plus a count value;
// private ones go through a user key found by vendor, printer and driver, which also holds the
// order list. Damaged stores are made by editing a byte stream and writing it past the save
// functions. The remaining tests need no printer: they work on lists, records and settings in
// memory.
constexpr const char16_t* kVendor = u"ZeltorTest";
constexpr const char16_t* kDriver = u"ZELTOR TL8810";

struct ListDeleter {
    // Lets a list be released even when an ASSERT leaves the test early.
    void operator()(PresetList* l) const { DestroyPresetList(l); }
};
using ListPtr = std::unique_ptr<PresetList, ListDeleter>;

// A preset whose text is `chars` units of a known pattern.
PresetRecord* MakePreset(const char16_t* name, size_t chars, char16_t fill = u'a') {
    SettingsFileHeader h;
    FillPresetHeader(&h, name, u"comment", kDriver, nullptr, 0, 0, 0);
    std::u16string text(chars, fill);
    // The text length is passed in bytes, not characters: 10 characters give 20.
    return AllocPresetRecord(&h, text.data(), static_cast<DWORD>(chars * sizeof(char16_t)));
}

std::vector<std::u16string> Names(const PresetList* l) {
    std::vector<std::u16string> out;
    // Private entries get a trailing asterisk, so a shared and a private preset of the same name
    // can be told apart in the expected lists.
    for (const PresetRecord* r = l->pHead; r; r = r->pNext)
        out.push_back(std::u16string(r->header.name) + (r->dwPrivate ? u"*" : u""));
    return out;
}

class PresetStore : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Preset Printer")); }
    DWORD Count() {
        DWORD v = 0, type = 0, need = 0;
        // A count that cannot be read gives 0xFFFFFFFF, which keeps a missing value distinct from
        // a stored 0.
        return GetPrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetDataCnt"), &type, reinterpret_cast<BYTE*>(&v),
                               sizeof v, &need) == ERROR_SUCCESS
                   ? v
                   : 0xFFFFFFFF;
    }
    bool HasChunk(DWORD n) {
        WCHAR name[24];
        wnsprintfW(name, 24, u"EasySetData%04u", n);
        DWORD type = 0, need = 0;
        BYTE b[4];
        // The buffer size of 0 makes this a test for existence: a value with content answers
        // ERROR_MORE_DATA, an empty one ERROR_SUCCESS.
        const DWORD rc = GetPrinterDataW(printer_, name, &type, b, 0, &need);
        return rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS;
    }
    void PutChunk(DWORD n, const std::vector<BYTE>& bytes) {
        WCHAR name[24];
        wnsprintfW(name, 24, u"EasySetData%04u", n);
        ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, const_cast<BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    void PutCount(DWORD count) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&count), sizeof count),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // The shared store's stream of one written list.
    std::vector<BYTE> Stream(std::initializer_list<PresetRecord*> records) {
        std::vector<BYTE> out;
        for (PresetRecord* r : records) {
            const BYTE* h = reinterpret_cast<const BYTE*>(&r->header);
            // Header and text are copied as one run, which relies on the text lying directly
            // behind the header. The record is freed afterwards, so callers hand over fresh ones.
            out.insert(out.end(), h, h + sizeof r->header + r->header.cbText);
            FreePresetRecord(r);
        }
        return out;
    }
    zt::InstalledPrinter printer_;
};

TEST_F(PresetStore, SharedStoreRoundTripsInChunksAndDropsSurplusChunks) {
    ListPtr list(CreatePresetList());
    PresetRecord* def = MakePreset(u"Default", 10);
    // The default entry is in the list but is not saved, which is why only two of the three shared
    // records come back.
    def->dwDefaultEntry = 1;
    ASSERT_TRUE(AddPresetToList(list.get(), def, 0));
    // The length is chosen so that header and text make exactly 20,000 bytes. With a 792-byte
    // header that is 9,604 characters, or 19,208 bytes of text.
    ASSERT_TRUE(AddPresetToList(list.get(), MakePreset(u"Big", 10000 - sizeof(SettingsFileHeader) / 2), 0));
    ASSERT_TRUE(AddPresetToList(list.get(), MakePreset(u"Mine", 20), 1));
    ASSERT_TRUE(AddPresetToList(list.get(), MakePreset(u"Small", 5, u'z'), 0));
    // These stand for the tail of an earlier, longer store; saving must remove them, not just
    // lower the count.
    PutChunk(3, std::vector<BYTE>(8));
    PutChunk(4, std::vector<BYTE>(8));

    // 20,000 + 802 bytes of shared records: two chunks, "Big" spanning both; the old chunks go.
    ASSERT_TRUE(SaveSharedPresets(list.get(), printer_));
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(HasChunk(2));
    EXPECT_FALSE(HasChunk(3));
    EXPECT_FALSE(HasChunk(4));

    ListPtr back(CreatePresetList());
    EXPECT_EQ(LoadSharedPresets(back.get(), printer_), 2u);
    EXPECT_EQ(Names(back.get()), (std::vector<std::u16string>{u"Big", u"Small"}));
    EXPECT_EQ(back->pHead->header.cbText, 20000 - sizeof(SettingsFileHeader));
    EXPECT_EQ(back->pTail->pText[4], u'z');
    // A loaded record keeps its text in the same block, right after the header.
    EXPECT_EQ(back->pTail->pText, reinterpret_cast<WCHAR*>(&back->pTail->header + 1));

    // Only the default entry left: a count of 0 and no chunk.
    ListPtr onlyDefault(CreatePresetList());
    PresetRecord* d2 = MakePreset(u"Default", 10);
    d2->dwDefaultEntry = 1;
    AddPresetToList(onlyDefault.get(), d2, 0);
    ASSERT_TRUE(SaveSharedPresets(onlyDefault.get(), printer_));
    EXPECT_EQ(Count(), 0u);
    EXPECT_FALSE(HasChunk(1));
    EXPECT_FALSE(HasChunk(2));
}

TEST_F(PresetStore, CutOversizedOrForeignStoresAreRefusedWithoutReadingPastTheChunk) {
    struct Case {
        const char* what;
        std::vector<std::vector<BYTE>> chunks;
        DWORD count;
        DWORD loaded;
    };
    // Builds a new stream on each call, since Stream frees the records it is given.
    auto good = [&] { return Stream({MakePreset(u"Good", 40)}); };
    std::vector<BYTE> cut = Stream({MakePreset(u"Good", 40), MakePreset(u"Cut", 400)});
    cut.resize(cut.size() - 10);  // the second record's text ends short
    std::vector<BYTE> foreign = Stream({MakePreset(u"Good", 40), MakePreset(u"Odd", 4)});
    // The second record starts after the first header and its 80 bytes of text (40 characters), so
    // this overwrites the second record's magic.
    std::memcpy(foreign.data() + sizeof(SettingsFileHeader) + 80, "XXXX", 4);
    std::vector<BYTE> lying = good();
    // The value is even, so it is refused for its size and not as an odd length. Adding the header
    // size to it would overflow a signed 32-bit integer.
    const DWORD huge = 0x7FFFFFF0;
    std::memcpy(lying.data() + offsetof(SettingsFileHeader, cbText), &huge, sizeof huge);
    std::vector<BYTE> oddLength = good();
    // 41 bytes would fit in the 80 that are there, so only the odd length can be the reason for
    // refusal.
    const DWORD odd = 41;
    std::memcpy(oddLength.data() + offsetof(SettingsFileHeader, cbText), &odd, sizeof odd);
    std::vector<BYTE> unterminated = good();
    // Fills 32 units from the start of the name so that no terminator is left; the first four then
    // become Good again for the name check below.
    for (size_t i = 0; i < 32; ++i)
        std::memcpy(unterminated.data() + offsetof(SettingsFileHeader, name) + 2 * i, u"G", 2);
    std::memcpy(unterminated.data() + offsetof(SettingsFileHeader, name), u"Good", 8);
    std::vector<BYTE> shortHeader = good();
    shortHeader.resize(100);
    // Each case gives the chunks, the count value to write and the number of records expected.
    // Damage behind a whole record leaves that record loaded (1), while damage in the first record
    // leaves nothing (0).
    const Case cases[] = {
        {"a record cut at the end of the bytes read", {cut}, 1, 1},
        {"a record of another magic ends the reading", {foreign}, 1, 1},
        {"a text length past every chunk", {lying}, 1, 0},
        {"an odd text length", {oddLength}, 1, 0},
        {"a header cut short", {shortHeader}, 1, 0},
        {"a chunk larger than a chunk stops the reading", {good(), std::vector<BYTE>(PRESET_CHUNK_BYTES + 1)}, 2, 1},
        {"a missing chunk stops the reading", {good()}, 3, 1},
        // A damaged count: the chunks that are there are read, their whole records kept.
        {"a count far above any store", {good()}, PRESET_MAX_CHUNKS + 1, 1},
        {"a count of 0x7FFFFFFF", {cut}, 0x7FFFFFFF, 1},
        {"a name without its terminator", {unterminated}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Chunks of the previous case must go first. The missing-chunk case, for example, would
        // otherwise find the oversized second chunk of the case before it.
        for (DWORD n = 1; n <= 4; ++n) {
            WCHAR name[24];
            wnsprintfW(name, 24, u"EasySetData%04u", n);
            DeletePrinterDataW(printer_, name);
        }
        for (size_t i = 0; i < c.chunks.size(); ++i) PutChunk(static_cast<DWORD>(i + 1), c.chunks[i]);
        PutCount(c.count);
        ListPtr list(CreatePresetList());
        EXPECT_EQ(LoadSharedPresets(list.get(), printer_), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(Names(list.get()).front().substr(0, 4), u"Good");
            // Fewer than 32 characters shows that the loader ended the name itself.
            EXPECT_LT(Names(list.get()).front().size(), 32u);
        }
    }
}

TEST_F(PresetStore, PrivateStoreAndOrderListOrderTheLoadedEntries) {
    ListPtr list(CreatePresetList());
    PresetRecord* def = MakePreset(u"Default", 10);
    def->dwDefaultEntry = 1;
    AddPresetToList(list.get(), def, 0);
    AddPresetToList(list.get(), MakePreset(u"Same", 10), 0);
    AddPresetToList(list.get(), MakePreset(u"Other", 10), 0);
    AddPresetToList(list.get(), MakePreset(u"Same", 12), 1);
    AddPresetToList(list.get(), MakePreset(u"Mine", 12), 1);
    // The list holds shared and private entries, but only the two private ones are written to the
    // user's key.
    ASSERT_TRUE(SerializeUserPresets(list.get(), kVendor, u"Preset Printer", kDriver));

    ListPtr back(CreatePresetList());
    EXPECT_EQ(LoadUserPresets(back.get(), kVendor, u"Preset Printer", kDriver), 2u);
    EXPECT_EQ(Names(back.get()), (std::vector<std::u16string>{u"Same*", u"Mine*"}));

    HKEY key = OpenUserPresetKey(kVendor, u"Preset Printer", kDriver);
    ASSERT_NE(key, nullptr);
    // Private "Same" first, "Default" last, "Other" unnamed; a value without comma names nothing.
    PresetOrderTable table = {};
    table.dwCount = 4;
    // The byte counts include the terminator: Same takes 5 units or 10 bytes, Default 8 units or
    // 16 bytes.
    std::memcpy(table.Entries[0].szName, u"Same", 10);
    table.Entries[0].dwPrivate = 1;
    std::memcpy(table.Entries[1].szName, u"Mine", 10);
    table.Entries[1].dwPrivate = 1;
    std::memcpy(table.Entries[2].szName, u"Same", 10);
    std::memcpy(table.Entries[3].szName, u"Default", 16);
    ASSERT_TRUE(WritePresetOrder(key, &table));
    const char16_t noComma[] = u"Other";
    RegSetValueExW(key, u"EasySetOrder05", 0, REG_SZ, reinterpret_cast<const BYTE*>(noComma), sizeof noComma);
    DWORD five = 5;
    // The count is raised by hand to cover the malformed fifth value. Loading keeps its slot with
    // an empty name, so the count stays 5.
    RegSetValueExW(key, u"EasySetOrderCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), sizeof five);

    PresetOrderTable read = {};
    ASSERT_TRUE(LoadPresetOrder(key, &read));
    EXPECT_EQ(read.dwCount, 5u);
    EXPECT_EQ(read.Entries[4].szName[0], 0);
    ApplyPresetOrder(list.get(), &read);
    // Entries are matched by name and private flag together, so the two called Same land in
    // different places. Other, which the order does not name, follows the named ones.
    EXPECT_EQ(Names(list.get()), (std::vector<std::u16string>{u"Same*", u"Mine*", u"Same", u"Default", u"Other"}));
    // Reordering has to relink both directions and both ends of the list.
    EXPECT_EQ(list->pHead->pPrev, nullptr);
    EXPECT_EQ(list->pTail->pNext, nullptr);

    // Saving writes the list's own order and drops the surplus value.
    ASSERT_TRUE(SavePresetOrder(list.get(), kVendor, u"Preset Printer", kDriver));
    ASSERT_TRUE(LoadPresetOrder(key, &read));
    EXPECT_EQ(read.dwCount, 5u);
    // The list has five entries, so the count is unchanged, but the fifth value now names Other
    // where it named nothing before.
    EXPECT_EQ(std::u16string(read.Entries[4].szName), u"Other");
    RegCloseKey(key);
}

TEST(PresetRecords, RefusedRecordsAndLookup) {
    ListPtr list(CreatePresetList());
    PresetRecord* bad = MakePreset(u"Bad", 2);
    // Version and magic are spoiled one at a time, with the other one valid, so each check is
    // shown to refuse by itself.
    bad->header.versionnum = 2;
    EXPECT_FALSE(AddPresetToList(list.get(), bad, 0));
    std::memcpy(bad->header.magic, "ABCD", 4);
    bad->header.versionnum = 1;
    EXPECT_FALSE(AddPresetToList(list.get(), bad, 0));
    // A refused record still belongs to the caller, while an accepted one goes with the list.
    FreePresetRecord(bad);
    EXPECT_EQ(list->pHead, nullptr);

    AddPresetToList(list.get(), MakePreset(u"A", 2), 0);
    AddPresetToList(list.get(), MakePreset(u"A", 2), 1);
    // The second A was added last and is private, so the flag alone decides between tail and head.
    EXPECT_EQ(FindPreset(list.get(), u"A", 1), list->pTail);
    EXPECT_EQ(FindPreset(list.get(), u"A", 0), list->pHead);
    EXPECT_EQ(FindPreset(list.get(), u"", 0), nullptr);
    EXPECT_EQ(list->tips.nLastItem, -1);
}

TEST(PresetRecords, ApplyingReadsTheOemDevKeysUnderTheGroupFlagsAndLinksThePreset) {
    auto defaults = std::make_unique<BuiltInDefaults>();
    FillCompiledDefaults(defaults.get());
    OEMDEV saved = defaults->OemDev;
    // Both values are set apart from the defaults so that it shows which of them the preset
    // carries over.
    saved.nNup = 4;
    saved.nCopies = 7;

    for (const BYTE copiesGroup : {0, 1}) {
        SCOPED_TRACE(copiesGroup);
        BYTE groups[SETTINGS_GROUP_FLAGS] = {};
        groups[GROUP_COPIES] = copiesGroup;
        SettingsFileHeader h;
        FillPresetHeader(&h, u"Four up", u"", kDriver, groups, 0, 0, 0);
        PresetRecord* r = BuildOemDevPreset(&h, &saved);
        ASSERT_NE(r, nullptr);
        r->dwPrivate = 1;
        auto now = std::make_unique<OEMDEV>(defaults->OemDev);
        ASSERT_TRUE(ApplyPresetToSettings(nullptr, r, now.get()));
        EXPECT_EQ(now->nNup, 4);
        // With the copies flag at 0 the default number of copies stays; with 1 it becomes 7. The 4
        // in nNup arrives either way.
        EXPECT_EQ(now->nCopies, copiesGroup ? 7 : defaults->OemDev.nCopies);
        EXPECT_EQ(now->byPresetKind, PRESET_KIND_PRIVATE);
        EXPECT_EQ(std::u16string(now->szPresetName), u"Four up");

        // dwPrivate is still 1 here, so the default mark takes precedence over it. The link to a
        // preset name is cleared as well.
        r->dwDefaultEntry = 1;
        ASSERT_TRUE(ApplyPresetToSettings(nullptr, r, now.get()));
        EXPECT_EQ(now->byPresetKind, PRESET_KIND_DEFAULT);
        EXPECT_EQ(now->szPresetName[0], 0);
        FreePresetRecord(r);
    }
}

TEST(PresetRecords, ClampPresetSelection) {
    struct Case {
        DWORD forms, shared, priv;
        SHORT formPos;
        BYTE overlay, switchOp;
        WORD wmk;
        SHORT wantFormPos;
        BYTE wantOverlay, wantSwitch;
        WORD wantWmk;
        BOOL result;
    };
    // The watermark position counts through shared and private entries together: 2 and 1 allow
    // positions 0 to 2, so 3 goes back to 0. A form position outside the list becomes 0, or -1
    // when there are no forms. The fourth case changes form and overlay fields yet returns FALSE,
    // so the result does not report every change.
    const Case cases[] = {
        {3, 2, 1, 2, 1, 2, 2, 2, 1, 2, 2, FALSE},   // all in range
        {3, 2, 1, 3, 1, 2, 3, 0, 1, 2, 0, TRUE},    // both past the end
        {3, 0, 0, -1, 1, 1, 0, 0, 1, 1, 0, TRUE},   // no watermark at all
        {0, 1, 0, 0, 1, 2, 0, -1, 0, 0, 0, FALSE},  // no forms: overlay off, switch 2 falls back
        {0, 1, 0, 0, 1, 1, 0, -1, 0, 1, 0, FALSE},  // other switch values stay
    };
    for (const Case& c : cases) {
        auto s = std::make_unique<OEMDEV>();
        s->nFormListPos = c.formPos;
        s->bOverlay = c.overlay;
        s->nOverlay_Switch_op = c.switchOp;
        s->wWmkListPos = c.wmk;
        EXPECT_EQ(ClampPresetSelection(c.forms, c.shared, c.priv, s.get()), c.result);
        EXPECT_EQ(s->nFormListPos, c.wantFormPos);
        EXPECT_EQ(s->bOverlay, c.wantOverlay);
        EXPECT_EQ(s->nOverlay_Switch_op, c.wantSwitch);
        EXPECT_EQ(s->wWmkListPos, c.wantWmk);
    }
}

}  // namespace
