// Spooler forms: the standard set a new machine gets, the records and names packed in the caller's
// buffer, the sizes asked for first, forms added after them, one read or deleted by name, and the
// rights and arguments checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_root.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

// Each test works on its own installed printer through a handle opened with full access. The tests
// count from 16 forms even though others add some, so they depend on starting without any added
// form.
class Forms : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlatInstallPrinter(u"Forms Printer", u"ZELTOR TL8810", u"/tmp", u"LPT1:", nullptr));
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Forms Printer"), &printer_, &all));
    }
    void TearDown() override { ClosePrinter(printer_); }

    // A copy of one record. The name becomes a string of its own because pName points into the
    // enumeration buffer, which is gone once List returns.
    struct Form {
        std::u16string name;
        DWORD flags;
        LONG cx, cy;
        RECTL area;
    };
    // Lists the forms in two calls, as a caller would. The first passes no buffer and must fail
    // with ERROR_INSUFFICIENT_BUFFER, give the size in needed and leave the count at 0; the second
    // fills a buffer of exactly that size. It uses EXPECT throughout, so a failed check does not
    // end the calling test.
    std::vector<Form> List() {
        DWORD needed = 0, count = 0;
        EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(count, 0u);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count));
        std::vector<Form> out;
        const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            // Every name lies inside the buffer, behind the records.
            const BYTE* name = reinterpret_cast<const BYTE*>(f[i].pName);
            EXPECT_GE(name, buffer.data() + count * sizeof(FORM_INFO_1W));
            EXPECT_LT(name, buffer.data() + buffer.size());
            out.push_back({f[i].pName, f[i].Flags, f[i].Size.cx, f[i].Size.cy, f[i].ImageableArea});
        }
        return out;
    }
    HANDLE printer_ = nullptr;
};

TEST_F(Forms, StandardSetInThousandthsOfAMillimetre) {
    const std::vector<Form> forms = List();
    ASSERT_EQ(forms.size(), 16u);
    // The index is part of the expectation, so the order of the standard set is fixed too. Sizes
    // in inches convert at 25400 to the inch: Letter is 8.5 x 25400 = 215900 by 11 x 25400 =
    // 279400.
    const struct {
        size_t at;
        const char16_t* name;
        LONG cx, cy;
    } cases[] = {{0, u"Letter", 215900, 279400},       {1, u"Legal", 215900, 355600}, {3, u"Tabloid", 279400, 431800},
                 {8, u"A4", 210000, 297000},           {7, u"A3", 297000, 420000},    {11, u"B4 (JIS)", 257000, 364000},
                 {13, u"Envelope #10", 104775, 241300}};
    for (const auto& c : cases) {
        EXPECT_EQ(forms[c.at].name, c.name);
        EXPECT_EQ(forms[c.at].cx, c.cx);
        EXPECT_EQ(forms[c.at].cy, c.cy);
        EXPECT_EQ(forms[c.at].flags, static_cast<DWORD>(FORM_BUILTIN));
        // For a built-in form the imageable area reaches to the full sheet, so its right and
        // bottom edges equal the size.
        EXPECT_EQ(forms[c.at].area.right, c.cx);
        EXPECT_EQ(forms[c.at].area.bottom, c.cy);
    }
}

TEST_F(Forms, AddedFormsFollowAndPersist) {
    FORM_INFO_1W form = {0, const_cast<LPWSTR>(u"Invoice"), {150000, 200000}, {5000, 5000, 145000, 195000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
    // Only the name clashes, and only when case is ignored: the size and area differ from the
    // first form, yet it is refused.
    FORM_INFO_1W same = {0, const_cast<LPWSTR>(u"INVOICE"), {1, 1}, {0, 0, 1, 1}};
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&same)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Dropped before listing, so that the result does not rest on what the earlier calls left in
    // the caches.
    PlatDropMachineCaches();
    const std::vector<Form> forms = List();
    ASSERT_EQ(forms.size(), 17u);
    // An added form comes after the 16 built-in ones, at index 16, and keeps the spelling it was
    // added with.
    EXPECT_EQ(forms.back().name, u"Invoice");
    EXPECT_EQ(forms.back().flags, static_cast<DWORD>(FORM_USER));
    EXPECT_EQ(forms.back().area.left, 5000);
    EXPECT_EQ(forms.back().area.bottom, 195000);
}

TEST_F(Forms, OneFormReadByAnyCaseOfItsNameAndAUserFormDeleted) {
    FORM_INFO_1W form = {0, const_cast<LPWSTR>(u"Invoice"), {150000, 200000}, {5000, 5000, 145000, 195000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
    // The size is asked for first; the name is packed behind the record.
    DWORD needed = 0;
    EXPECT_FALSE(GetFormW(printer_, const_cast<LPWSTR>(u"invoice"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size is exact: one record plus the name with its terminator, 8 units of 2 bytes, so 16
    // bytes here.
    ASSERT_EQ(needed, sizeof(FORM_INFO_1W) + sizeof(u"Invoice"));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetFormW(printer_, const_cast<LPWSTR>(u"INVOICE"), 1, buffer.data(), needed, &needed));
    const auto* got = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    // The lookup ignores case, but the name that comes back is the stored one, not the one asked
    // for.
    EXPECT_EQ(std::u16string(got->pName), u"Invoice");
    EXPECT_EQ(got->Flags, static_cast<DWORD>(FORM_USER));
    EXPECT_EQ(got->Size.cy, 200000);
    EXPECT_EQ(got->ImageableArea.right, 145000);
    std::vector<BYTE> a4(512);
    // A buffer larger than needed is accepted, so the size need not be asked for first.
    ASSERT_TRUE(GetFormW(printer_, const_cast<LPWSTR>(u"A4"), 1, a4.data(), 512, &needed));
    EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(a4.data())->Size.cx, 210000);

    // Unknown names, built-in forms and users who may not administer printers delete nothing.
    const struct {
        const char16_t* name;
        bool admin;
        DWORD error;
    } refused[] = {{u"Receipt", true, ERROR_INVALID_FORM_NAME},
                   {u"A4", true, ERROR_INVALID_PARAMETER},
                   {u"", true, ERROR_INVALID_PARAMETER},
                   {u"Invoice", false, ERROR_ACCESS_DENIED}};
    for (const auto& c : refused) {
        if (!c.admin) {
            // Only this row runs as the other user. It must be reverted before the next step,
            // since the deletion after the loop needs the administrator again.
            ASSERT_TRUE(PlatImpersonate(u"bob", u"S-1-5-21-4-5-6-1200"));
        }
        EXPECT_FALSE(DeleteFormW(printer_, const_cast<LPWSTR>(c.name)));
        // Read before PlatRevert, which could change the last error.
        EXPECT_EQ(GetLastError(), c.error);
        if (!c.admin) PlatRevert();
    }
    // 16 built-in forms and Invoice: none of the refused calls removed anything.
    EXPECT_EQ(List().size(), 17u);
    ASSERT_TRUE(DeleteFormW(printer_, const_cast<LPWSTR>(u"invoice")));
    PlatDropMachineCaches();
    EXPECT_EQ(List().size(), 16u);
    EXPECT_FALSE(GetFormW(printer_, const_cast<LPWSTR>(u"Invoice"), 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    // A4 exists and the buffer is large enough, so the level alone makes this fail.
    EXPECT_FALSE(GetFormW(printer_, const_cast<LPWSTR>(u"A4"), 2, a4.data(), 512, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(Forms, BadArgumentsAndRights) {
    DWORD needed = 0, count = 0;
    // The level is judged before the size; otherwise the missing buffer would give
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(EnumFormsW(printer_, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, nullptr, &count));
    EXPECT_FALSE(EnumFormsW(nullptr, 1, nullptr, 0, &needed, &count));
    FORM_INFO_1W empty = {0, const_cast<LPWSTR>(u""), {1, 1}, {}};
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&empty)));
    // One dimension of zero is enough for a refusal, even with a valid name and width.
    FORM_INFO_1W flat = {0, const_cast<LPWSTR>(u"Flat"), {100, 0}, {}};
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&flat)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(AddFormW(printer_, 1, nullptr));
    // A user who may not administer printers lists forms but adds none.
    ASSERT_TRUE(PlatImpersonate(u"bob", u"S-1-5-21-4-5-6-1200"));
    FORM_INFO_1W form = {0, const_cast<LPWSTR>(u"Bob's"), {100000, 100000}, {0, 0, 100000, 100000}};
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Listing works without administrator rights, and the refused form was not added.
    EXPECT_EQ(List().size(), 16u);
    // The checks since the switch do not end the test, so this line is reached and TearDown closes
    // the printer as the original user.
    PlatRevert();
}

}  // namespace
