// The constraint data file: compiled from the compiler's constraints form, loaded into rows whose
// names, values and pairs are the consecutive runs of the three arrays; a missing, truncated or
// inconsistent file gives the empty set.
#include <functional>

#include "constraint_data.h"
#include "model_fixture.h"
#include "win/modules.h"

namespace {

using mt::Bytes;

// The buffer is zeroed and has room for 33 units, so the text stays terminated even when the
// feature name fills its field.
std::string Feature(const ConstraintText& t) {
    WCHAR copy[33] = {};
    std::memcpy(copy, t.szFeature, sizeof(t.szFeature));
    return mt::Narrow(copy);
}

class ConstraintDataTest : public mt::ModelTest {
protected:
    // ConstraintData lives outside the fixture, so the rows have to be released here or they would
    // carry over into the next test. This also runs when an ASSERT has ended the test early.
    ~ConstraintDataTest() override { FreeConstraintData(&header_); }
    // A second call needs no free in between: the damaged-file test loads repeatedly over the
    // previous result. The outcome is read from header_ and the global ConstraintData.
    void LoadBytes(const Bytes& bytes) {
        LoadConstraintDataFromPath(mt::Wide(Write(bytes, "ZELTOR_C.ZPD")).c_str(), &header_);
    }
    // The empty set: a zeroed header and one zero row pointing at one zero name, value and pair.
    void ExpectEmptySet(const std::string& what) {
        const ConstraintDataHeader zero = {};
        EXPECT_EQ(std::memcmp(&header_, &zero, sizeof(zero)), 0) << what;
        // A fatal failure returns from this helper only; it keeps the dereference below from
        // running on null, but the calling test goes on.
        ASSERT_NE(ConstraintData.pRows, nullptr) << what;
        const ConstraintDataEntry& row = ConstraintData.pRows[0];
        EXPECT_EQ(row.dwKind, 0u) << what;
        EXPECT_EQ(row.pNames, ConstraintData.pNames) << what;
        EXPECT_EQ(row.pValues, ConstraintData.pValues) << what;
        EXPECT_EQ(row.pPairs, ConstraintData.pPairs) << what;
        EXPECT_EQ(ConstraintData.pValues[0], 0) << what;
        EXPECT_EQ(ConstraintData.pPairs[0].nFirst, 0) << what;
    }
    ConstraintDataHeader header_ = {};
};

// Per relation there are 2, 0, 1 names, 4, 1, 2 values and 1, 0, 2 pairs, so the middle relation
// puts empty runs of names and pairs between filled ones.
const char* const kThreeRelations = R"(
constraints
  version "2.5.0.1"
  relation 1022
    first  feature=Staple
    second feature=PaperSize item=StapleOFF
    name   feature=PaperSize item=EnvelopeDL op=1005
    name   feature=PaperSize item=Envelope10 op=1006
    values 0 1 1004 1017
    pair   1028 0
  end
  relation 1023
    first  feature=Folding
    values 1017
  end
  relation 1025
    first  feature=PerPageListStaple
    name   feature=PerPageListPrintType item=Blank op=1005
    values 0 1017
    pair   1028 0
    pair   1029 7
  end
end
)";

// Names 2, 0, 1: row 0 owns names 0 and 1, row 1 none (its pointer at name 2), row 2 name 2; the
// values and pairs are cut the same way.
TEST_F(ConstraintDataTest, RowsOwnConsecutiveRuns) {
    LoadBytes(mt::Compile(kThreeRelations));
    ASSERT_EQ(header_.dwRecordCount, 3u);
    // The header holds totals over the rows: 2+0+1 names, 4+1+2 values and 1+0+2 pairs.
    EXPECT_EQ((std::vector<DWORD>{header_.dwNameCount, header_.dwValueCount, header_.dwPairCount}),
              (std::vector<DWORD>{3, 7, 3}));
    EXPECT_STREQ(header_.szVersionKey, "Ver_Cst");
    EXPECT_STREQ(header_.szVersionText, "2.5.0.1");
    const ConstraintDataEntry* rows = ConstraintData.pRows;
    ConstraintText* names = ConstraintData.pNames;
    LONG* values = ConstraintData.pValues;
    ConstraintPair* pairs = ConstraintData.pPairs;
    EXPECT_EQ((std::vector<DWORD>{rows[0].dwKind, rows[1].dwKind, rows[2].dwKind}),
              (std::vector<DWORD>{1022, 1023, 1025}));
    // A row's pointer is the start of the array plus the counts of the rows before it. Row 1 owns
    // no names and still points at names + 2, where row 2 begins, so only the count tells whether
    // an entry belongs to the row.
    EXPECT_EQ((std::vector<const void*>{rows[0].pNames, rows[1].pNames, rows[2].pNames}),
              (std::vector<const void*>{names, names + 2, names + 2}));
    EXPECT_EQ((std::vector<const void*>{rows[0].pValues, rows[1].pValues, rows[2].pValues}),
              (std::vector<const void*>{values, values + 4, values + 5}));
    EXPECT_EQ((std::vector<const void*>{rows[0].pPairs, rows[1].pPairs, rows[2].pPairs}),
              (std::vector<const void*>{pairs, pairs + 1, pairs + 1}));
    EXPECT_EQ((std::vector<int>{rows[0].byNameCount, rows[1].byNameCount, rows[2].byNameCount}),
              (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(rows[0].nValueCount, 4);
    EXPECT_EQ(rows[2].byPairCount, 2);
    EXPECT_EQ(Feature(rows[0].FirstText), "Staple");
    EXPECT_EQ(Feature(rows[0].SecondText), "PaperSize");
    EXPECT_EQ(rows[0].SecondText.szItem[0], u'S');
    EXPECT_EQ(Feature(rows[2].pNames[0]), "PerPageListPrintType");
    EXPECT_EQ(rows[0].pNames[1].dwOperator, 1006u);
    // This is values[4], the first entry after the four of row 0.
    EXPECT_EQ(rows[1].pValues[0], 1017);
    EXPECT_EQ(rows[2].pPairs[1].nFirst, 1029);
    EXPECT_EQ(rows[2].pPairs[1].nSecond, 7);
}

TEST_F(ConstraintDataTest, NoRecordsStillReadsTheArrays) {
    LoadBytes(mt::Compile("constraints\nend\n"));
    EXPECT_EQ(header_.dwRecordCount, 0u);
    // Without a version line in the source the version key stays empty too.
    EXPECT_EQ(header_.szVersionKey[0], 0);
    EXPECT_NE(ConstraintData.pRows, nullptr);
    EXPECT_NE(ConstraintData.pNames, nullptr);
}

TEST_F(ConstraintDataTest, MissingFileGivesTheEmptySet) {
    LoadConstraintDataFromPath(u"/nonexistent/ZELTOR_C.ZPD", &header_);
    ExpectEmptySet("missing path");
    // Beside the test program there is no constraint file either.
    header_.dwRecordCount = 5;
    // The count was set to 5 beforehand, so a loader that returned without clearing the header
    // would be caught.
    LoadConstraintDataFile(nullptr, &header_);
    ExpectEmptySet("beside the module");
}

// Counts and offsets are checked against the file before anything is built from them.
TEST_F(ConstraintDataTest, FilesThatDoNotHoldWhatTheyClaim) {
    const Bytes good = mt::Compile(kThreeRelations);
    using Mutate = std::function<void(Bytes&)>;
    // The header takes 240 bytes and a record 292, so the cut at 240 + 292 * 2 = 824 leaves two of
    // the three records. Byte 284 of the third record is its pair count: 200 exceeds the header's
    // total of 3. A record count of 0x01000000 times 292 is above 2^32, and the offset 0xFFFFFFF8
    // is only 8 below it, so these two also catch bounds checks that wrap in 32 bits.
    const std::pair<const char*, Mutate> cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"header cut", [](Bytes& b) { b.resize(100); }},
        {"records cut", [](Bytes& b) { b.resize(240 + 292 * 2); }},
        {"last pair cut", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"record count past the file", [](Bytes& b) { mt::Put32(b, 0, 0x01000000); }},
        {"name count past the file", [](Bytes& b) { mt::Put32(b, 12, 0x7FFFFFFF); }},
        {"pair offset outside the file", [](Bytes& b) { mt::Put32(b, 40, 0xFFFFFFF8); }},
        {"value array at offset 0", [](Bytes& b) { mt::Put32(b, 28, 0); }},
        {"records claim more names than the header", [](Bytes& b) { mt::Put32(b, 12, 2); }},
        {"records claim more pairs than the header", [](Bytes& b) { b[240 + 292 * 2 + 284] = 200; }},
        {"negative value count", [](Bytes& b) { mt::Put32(b, 240 + 12, 0xFFFFFFFF); }},
    };
    for (const auto& [what, mutate] : cases) {
        Bytes bad = good;
        mutate(bad);
        LoadBytes(bad);
        ExpectEmptySet(what);
    }
    // The good file loads again after the failures, so a refused file leaves nothing behind that
    // blocks a later load.
    LoadBytes(good);
    EXPECT_EQ(header_.dwRecordCount, 3u);
    FreeConstraintData(&header_);
    // Freed differs from empty: pRows is null here, whereas a failed load leaves one zero row. The
    // destructor frees once more afterwards, so freeing twice has to work.
    EXPECT_EQ(ConstraintData.pRows, nullptr);
    EXPECT_EQ(header_.dwRecordCount, 0u);
    EXPECT_EQ(header_.szVersionText[0], 0);
}

TEST_F(ConstraintDataTest, CompilerRefusesWhatTheFileCannotHold) {
    // Each source breaks one rule: kind 1021 is just below the range, 1023 stands before 1022, the
    // feature name has 33 characters, the pair has three numbers, and a key block follows the
    // constraints. Only a fragment of the error message is compared.
    const std::pair<const char*, const char*> cases[] = {
        {"constraints\n  relation 1021\n  end\nend\n", "1022 to 1025"},
        {"constraints\n  relation 1023\n  end\n  relation 1022\n  end\nend\n", "sorted by kind"},
        {"constraints\n  relation 1022\n    first feature=\"abcdefghijklmnopqrstuvwxyz0123456\"\n  end\nend\n",
         "31 characters"},
        {"constraints\n  relation 1022\n    pair 1 2 3\n  end\nend\n", "two numbers"},
        {"constraints\nend\nkey Copies\n  range min=1 max=2 default=1\nend\n", "no keys"},
    };
    for (const auto& [source, message] : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(CompileZpd(source, "c.zpds", out, error)) << source;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

// The default model's constraint data, compiled from data/: one relation at least of each kind the
// constraint engine distinguishes, sorted by kind.
TEST_F(ConstraintDataTest, DefaultConstraintFile) {
    LoadConstraintDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_C.ZPD").c_str(), &header_);
    ASSERT_GT(header_.dwRecordCount, 0u);
    EXPECT_STREQ(header_.szVersionKey, CONSTRAINT_VERSION_KEY);
    std::vector<DWORD> kinds;
    for (DWORD k = 0; k < header_.dwRecordCount; ++k) {
        const DWORD kind = ConstraintData.pRows[k].dwKind;
        // Runs of equal kinds collapse to one entry, so 1022, 1022, 1023 becomes 1022, 1023. A
        // kind that came back later, out of order, would appear twice and break the comparison
        // below.
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
        EXPECT_FALSE(Feature(ConstraintData.pRows[k].FirstText).empty()) << k;
    }
    EXPECT_EQ(kinds, (std::vector<DWORD>{CONSTRAINT_KIND_FORCE, CONSTRAINT_KIND_REFUSE, CONSTRAINT_KIND_HINT,
                                         CONSTRAINT_KIND_PER_PAGE}));
}

}  // namespace
