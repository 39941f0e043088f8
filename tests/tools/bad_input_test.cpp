// The build tools and zpdinfo given what a careless or hostile user gives them: each case a source
// (or a file) with the message it must get and the exit code, never a crash, a hang, a huge output
// or an echo of what the file holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// Replaces an existing file, which lets a loop reuse one name for case after case. The temporary
// stream closes at the end of the statement, so a tool started next sees the whole text.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Tool(const char* name) { return (fs::path(zt::BinDir()) / name).string(); }

// A file of the user's that no tool may quote.
constexpr char kSecret[] = "root:$y$j9T$SECRETHASH:19000:0:99999:7:::\n";

struct Case {
    const char* what;
    std::string source;   // the file compiled (named src.* in a fresh tree)
    std::string message;  // part of what the tool must say
};

// Sets up a small source tree for the tools to run in, and one shared check for a source that must
// be refused. The tree lies under the test's own root, so a case can leave files behind without
// reaching another test.
class BadInput : public zt::MachineTest {
protected:
    void SetUp() override {
        tree_ = zt::ScratchDir("tree");
        Write(tree_ / "secret.txt", kSecret);
        fs::create_directory(tree_ / "folder");
        // Really exists one level above the tree, so "../outside.h" would resolve from src.rc or
        // src.zpds. The refusal must then come from the path rule and not from a file that is not
        // there.
        Write(fs::path(tree_).parent_path() / "outside.h", "#define OUTSIDE 1\n");
    }
    // Runs the tool on the case's source; checks the exit code, the message, no output and no echo.
    void Expect(const char* tool, const std::string& ext, const Case& c, int exitCode) {
        SCOPED_TRACE(c.what);
        const fs::path src = tree_ / ("src" + ext);
        Write(src, c.source);
        const fs::path out = tree_ / "out.bin";
        // Clears the output of an earlier case, so the last check of this method speaks of this
        // run alone.
        fs::remove(out);
        const zt::ProgramRun run = zt::RunProgram({Tool(tool), "-o", out.string(), src.string()});
        // Checked apart from the exit code, so that a tool ended by a signal is reported as such
        // and not just as a wrong code.
        EXPECT_EQ(run.signal, 0) << run.output;
        EXPECT_EQ(run.exitCode, exitCode) << run.output;
        // An empty message is found at position 0 of whatever the tool prints, so such a case
        // tests only the exit code, the missing echo and the missing output.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The marker stands in the middle of the line in secret.txt, so quoting that part of the
        // line in an error message is enough to fail.
        EXPECT_EQ(run.output.find("SECRETHASH"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(out));
    }
    fs::path tree_;
};

TEST_F(BadInput, ResourceCompilerRefusesHostileScripts) {
    // The arithmetic cases sit at the edge of 64 bits: -(1<<62)-(1<<62) is -2^63, the least value,
    // and dividing it by -1 or negating it would need 2^63, one more than the greatest.
    // (1<<62)+(1<<62) is the same 2^63, and (1<<40)*(1<<40) is 2^80. The nesting cases go
    // thousands of levels deep, where a reader that recurses without a limit would exhaust its
    // stack.
    const Case cases[] = {
        {"INT64_MIN / -1", "#if (-(1<<62)-(1<<62)) / -1\n#endif\n", "src.rc:1: arithmetic overflow in #if"},
        {"INT64_MIN % -1", "#if (-(1<<62)-(1<<62)) % -1\n#endif\n", "arithmetic overflow in #if"},
        {"signed overflow", "#if (1<<62) + (1<<62)\n#endif\n", "arithmetic overflow in #if"},
        {"negated minimum", "#if -(-(1<<62)-(1<<62))\n#endif\n", "arithmetic overflow in #if"},
        {"product overflow", "#if (1<<40) * (1<<40)\n#endif\n", "arithmetic overflow in #if"},
        {"deep #if parentheses", "#if " + Repeat("(", 10000) + "1" + Repeat(")", 10000) + "\n#endif\n",
         "nested too deeply"},
        {"long chain of !", "#if " + Repeat("!", 200000) + "1\n#endif\n", "nested too deeply"},
        {"deep RCDATA parentheses", "1 RCDATA BEGIN " + Repeat("(", 5000) + "1" + Repeat(")", 5000) + " END\n",
         "expression nested too deeply"},
        {"macro chain",
         [] {
             // M0 becomes M1, M1 becomes M2 and so on up to M50000, which has no definition, so
             // one use of M0 asks for 50000 expansions in a row.
             std::string s;
             for (int i = 0; i < 50000; ++i) s += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
             return s + "1 RCDATA BEGIN M0 END\n";
         }(),
         "macros nested too deeply"},
        {"absolute include", "#include \"/etc/passwd\"\n", "must be a relative path inside the source tree"},
        {"include out of the tree", "#include \"../outside.h\"\n", "must be a relative path inside the source tree"},
        {"device as a resource file", "1 RCDATA \"/dev/zero\"\n", "must be a relative path inside the source tree"},
        {"folder as a resource file", "1 RCDATA \"folder\"\n", "is not a regular file"},
        {"folder as an include", "#include \"folder\"\n", "cannot find include file"},
        {"a file that is no script", "#include \"secret.txt\"\n1 RCDATA BEGIN 1 END\n", ""},
    };
    for (const Case& c : cases) Expect("zrc", ".rc", c, 1);
}

TEST_F(BadInput, DataCompilerRefusesHostileSources) {
    // A record of 8 bytes with one number field. The nesting cases need a declared kind so that
    // the compiler gets as far as reading the item's value.
    const std::string kind = "kind k 8\n  a u32 @0\nend\n";
    // In the last case a record takes 1048576 bytes, so 1000 items of 11 characters each ask for
    // 1000 MiB from a source of about 11 KB. The limit of 64 MiB has to stop it.
    const Case cases[] = {
        {"deep lists", kind + "key x k\n  item a=" + Repeat("[", 50000) + Repeat("]", 50000) + "\nend\n",
         "values nested too deeply"},
        {"deep records", kind + "key x k\n  item a=" + Repeat("{a=", 100000) + "1" + Repeat("}", 100000) + "\nend\n",
         "values nested too deeply"},
        {"absolute include", "include \"/etc/passwd\"\n", "must be a relative path inside the source tree"},
        {"include out of the tree", "include \"../outside.h\"\n", "must be a relative path inside the source tree"},
        {"device include", "include \"/dev/zero\"\n", "must be a relative path inside the source tree"},
        {"folder include", "include \"folder\"\n", "'folder' is a folder, not a data source"},
        {"include of a file that is no source", "include \"secret.txt\"\n", "not a data source"},
        {"a small source asking for a huge file",
         "kind big 1048576\n  a u32 @0\nend\nkey x big\n" + Repeat("  item a=1\n", 1000) + "end\n",
         "the data file would exceed 64 MiB"},
    };
    for (const Case& c : cases) Expect("zpdc", ".zpds", c, 1);
}

// Here the unsuitable file or folder is named on the command line itself, where the tests above
// reach it through an include inside a valid source.
TEST_F(BadInput, ToolsSayWhatIsNotASourceWithoutQuotingIt) {
    struct Run {
        const char* tool;
        fs::path source;
        std::string message;
    };
    const Run runs[] = {
        {"zpdc", tree_ / "secret.txt", "not a data source"},
        {"zpdc", tree_ / "folder", "is a folder, not a data source"},
        {"zrc", tree_ / "folder", "is a folder, not a resource script"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.source.string());
        const zt::ProgramRun run =
            zt::RunProgram({Tool(r.tool), "-o", (tree_ / "out.bin").string(), r.source.string()});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("SECRETHASH"), std::string::npos) << run.output;
    }
}

TEST_F(BadInput, ZpdinfoFailsOnFilesThatAreNoDataFilesOfTheKindAsked) {
    const fs::path dir = zt::ScratchDir("zpd");
    // Writes words low byte first, as the data files hold them: 4096 becomes 00 10 00 00.
    auto bytes = [](std::initializer_list<uint32_t> words) {
        std::string s;
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) s += static_cast<char>(w >> (8 * b));
        return s;
    };
    std::string noise;
    // Computed and not random, so a failure repeats with the same bytes: 13, 252, 235, 218 and so
    // on.
    for (int i = 0; i < 1000; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    struct File {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The second word of the header is where the directory ends. 4096 lies past a file of 8 + 56 =
    // 64 bytes, while 8 is the place where the directory starts, so it holds no entry. The cut
    // header has 4 of the 8 header bytes.
    const File files[] = {
        {"empty file", "", "too short for its header"},
        {"cut header", "\x01\x02\x03\x04", "too short for its header"},
        {"directory past the end", bytes({0, 4096}) + std::string(56, '\0'), "past the file's 64 bytes"},
        {"no keys", bytes({0, 8}), "it has no keys"},
        {"noise", noise, "is not a data file"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.what);
        Write(dir / "bad.zpd", f.bytes);
        // The empty mode stands for a plain run and adds no argument at all. Both ways of reading
        // must refuse the file with the same message.
        for (const char* mode : {"", "--model"}) {
            std::vector<std::string> argv = {Tool("zpdinfo")};
            if (*mode) argv.push_back(mode);
            argv.push_back((dir / "bad.zpd").string());
            const zt::ProgramRun run = zt::RunProgram(argv);
            EXPECT_EQ(run.signal, 0) << run.output;
            EXPECT_EQ(run.exitCode, 1) << mode << " " << run.output;
            EXPECT_NE(run.output.find(f.message), std::string::npos) << mode << " " << run.output;
        }
    }
    // The driver's own files are data files; only the model data file is model data.
    for (const char* name : {"ZELTOR_D.ZPD", "ZELTOR_C.ZPD", "ZELTOR_M.ZPD"}) {
        const std::string path = (fs::path(zt::BinDir()) / name).string();
        EXPECT_EQ(zt::RunProgram({Tool("zpdinfo"), path}).exitCode, 0) << name;
        const zt::ProgramRun model = zt::RunProgram({Tool("zpdinfo"), "--model", path});
        // All three files read well as plain data above, so a failure here comes from asking for a
        // model.
        EXPECT_EQ(model.exitCode, std::string(name) == "ZELTOR_D.ZPD" ? 0 : 1) << name << " " << model.output;
    }
}

}  // namespace

namespace {

// zpdinfo writes each relation out: what it acts on, its condition as the expression reads it,
// and its actions with the message pool each number belongs to; an expression it cannot read is
// shown as it stands.
TEST_F(BadInput, ZpdinfoWritesOutEachRelation) {
    // The values of the first relation are a postfix expression over the name lines, counted from
    // 0: 0 and 1 are joined by 1003 (and), the result and 2 by 1004 (or), and 1017 ends it. In the
    // second relation 7 is left over when 1017 comes, with no name line of that number, so the
    // expression cannot be read as a condition.
    Write(tree_ / "c.zpds", R"(constraints
  version "1.0"
  relation 1022
    first  feature=Staple
    second feature=MediaType item=StapleOFF
    name   feature=MediaType item=Labels op=1005
    name   feature=PaperSize item=A4 op=1006
    name   feature=UserPaper_Width item=100.0 op=1011
    values 0 1 1003 2 1004 1017
    pair   1028 0
    pair   1029 850
  end
  relation 1023
    first  feature=Trim
    second feature=Combination item=TrimON
    name   feature=Combination item=CombinationOFF op=1005
    values 0 7 1017
    pair   1030 877
    pair   1031 877
    pair   1099 5
  end
end
)");
    const fs::path out = tree_ / "c.zpd";
    ASSERT_EQ(zt::RunProgram({Tool("zpdc"), "-o", out.string(), (tree_ / "c.zpds").string()}).exitCode, 0);
    const zt::ProgramRun run = zt::RunProgram({Tool("zpdinfo"), "--constraints", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The operators come from op: 1005 is =, 1006 is != and 1011 is <=. The second relation shows
    // both fallbacks: the leftover 7 is printed in brackets, and the pair 1099 5, which has no
    // wording, is printed as its numbers.
    const char* const lines[] = {
        "  0: force Staple -> StapleOFF when (MediaType = Labels and PaperSize != A4) or UserPaper_Width <= 100.0\n",
        "     mark, change message ChgMessageStr 850\n",
        "  1: refuse Trim -> TrimON when Combination = CombinationOFF [7]\n",
        "     warning CstMessageStr 877, stop icon ToolChipStr 877, action 1099 5\n",
        "  by kind: force 1, refuse 1, hint 0, per-page 0\n"};
    // The lines are searched for one by one, so their order and other text between them are not
    // tested.
    for (const char* line : lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

}  // namespace
