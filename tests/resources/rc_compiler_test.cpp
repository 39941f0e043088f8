// The resource compiler: malformed scripts fail with "file:line: message" and leave no output; values
// and the preprocessor work as C does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "rc_compiler.h"
#include "test_root.h"

// Drives the resource compiler in two ways: in process, by handing script text to
// zrc::CompileText, and as the program at ZRC_PATH, run as a child process. The fixture first
// fills a scratch folder with small input files, which the in-process scripts include or load by
// relative name. Those tests check the returned result or error text; the last test writes its
// scripts to disk and checks exit status, error output and generated files. The child process
// inherits this program's environment through environ.
extern char** environ;

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk before a compile
// opens the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Any failure of stat counts as absent, and a folder counts as present just as a file does.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class RcCompiler : public zt::MachineTest {
protected:
    void SetUp() override {
        dir_ = zt::ScratchDir("rc");
        WriteText(dir_ + "/ids.h", "#define IDD_ONE 10\n#bogus here\n");
        WriteText(dir_ + "/open.h", "#define A 1\n#ifdef A\n");
        WriteText(dir_ + "/text.txt", "not a picture at all, just text\n");
    }
    // t.rc is never written: the script comes from memory, and the path names it in messages and
    // gives the folder where "ids.h" and "text.txt" are found.
    bool Compile(const std::string& text, zrc::Result& result, std::string& error) {
        zrc::Options options;
        return zrc::CompileText(text, dir_ + "/t.rc", options, result, error);
    }
    std::string dir_;
};

TEST_F(RcCompiler, MalformedScriptsNameFileAndLine) {
    struct Case {
        const char* script;
        const char* file;  // where the error is reported
        int line;
        const char* message;
    } cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  BUTTONX \"x\", 1, 0, 0, 1, 1\nEND\n", "t.rc", 3, "expected a control"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", 1, 0, 0, 1, 1\n", "t.rc", 3, "missing END"},
        {"1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_CHILD | WS_BOGUS\nBEGIN\nEND\n", "t.rc", 2, "unknown name 'WS_BOGUS'"},
        {"1 DIALOGEX 0, 0, 70000, 10\nBEGIN\nEND\n", "t.rc", 1, "does not fit 16 bits"},
        {"1 DIALOGEX 0, 0, 10, 10\nSTYLE DS_SETFONT\nBEGIN\nEND\n", "t.rc", 1, "DS_SETFONT without a FONT"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  EDITTEXT 5, 0, 0, 1\nEND\n", "t.rc", 4, "expected ','"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", "t.rc", 1, "DIALOG resources are not supported"},
        {"STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "t.rc", 3, "unterminated string"},
        {"STRINGTABLE\nBEGIN\n  5 \"a\"\n  5 \"b\"\nEND\n", "t.rc", 4, "duplicate string id 5"},
        {"STRINGTABLE\nBEGIN\n  70000 \"a\"\nEND\n", "t.rc", 3, "not within 0..65535"},
        {"1 RCDATA BEGIN 1 END\n\n1 RCDATA BEGIN 2 END\n", "t.rc", 3, "duplicate resource"},
        {"1 RCDATA\nBEGIN\n  0x\nEND\n", "t.rc", 3, "bad number '0x'"},
        {"1 RCDATA BEGIN 1 / 0 END\n", "t.rc", 1, "division by zero"},
        {"1 RCDATA BEGIN \"\xE6\x97\xA5\" END\n", "t.rc", 1, "does not fit a narrow string"},
        {"1 RCDATA BEGIN 0x12345 END\n", "t.rc", 1, "write it with L"},
        {"70000 RCDATA BEGIN 1 END\n", "t.rc", 1, "not within 0..65535"},
        {"\n1 BITMAP \"nope.bmp\"\n", "t.rc", 2, "cannot open file 'nope.bmp'"},
        {"1 BITMAP \"text.txt\"\n", "t.rc", 1, "is not a bitmap file"},
        {"1 ICON \"text.txt\"\n", "t.rc", 1, "is not an icon file"},
        {"1 MENU\nBEGIN\nEND\n", "t.rc", 1, "empty menu"},
        {"1 MENU\nBEGIN\n  POPUP \"x\"\n  BEGIN\n  END\nEND\n", "t.rc", 3, "empty POPUP"},
        {"1 VERSIONINFO\nBEGIN\n  VALUE \"A\", \"x\", 1\nEND\n", "t.rc", 3, "mixes text and numbers"},
        {"#include \"missing.h\"\n", "t.rc", 1, "cannot find include file 'missing.h'"},
        {"\n#include \"ids.h\"\n", "ids.h", 2, "unknown directive #bogus"},
        {"#include \"open.h\"\n", "open.h", 3, "missing #endif"},
        {"#define F(x) x\n", "t.rc", 1, "function-like macros are not supported"},
        {"#else\n", "t.rc", 1, "#else without #if"},
        {"#pragma code_page(932)\n", "t.rc", 1, "code_page(65001)"},
        {"/* open\n\n", "t.rc", 1, "unterminated comment"},
        {"1 RCDATA BEGIN 1 END\n@\n", "t.rc", 2, "unexpected character '@'"},
        {"1\n", "t.rc", 1, "unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zrc::Result result;
        // One entry is put in beforehand so that a failed compile which cleared or added to the
        // result would show as a size other than 1.
        result.resources.resize(1);
        std::string error;
        EXPECT_FALSE(Compile(c.script, result, error));
        std::string where = dir_ + "/" + c.file + ":" + std::to_string(c.line) + ": ";
        // A search backwards from position 0 can match only at the very start, so the message must
        // begin with the full path and line.
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(result.resources.size(), 1u);  // the caller's result is left alone
    }
}

TEST_F(RcCompiler, ExpressionsFollowCPrecedence) {
    struct Case {
        const char* expr;
        // Compared as 32 unsigned bits, so -1 is expected as 0xFFFFFFFF.
        uint32_t value;
    } cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"0x10 | 1 & 3", 0x11},
        {"~0 & 0xFF", 0xFF},
        {"-1", 0xFFFFFFFF},
        {"1 << 4 | 1", 17},
        {"017", 15},
        {"10 - 2 - 3", 5},
        {"100 / 7 % 4", 2},
        {"WS_CHILD | WS_VISIBLE", 0x50000000},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"ONE + TWO", 3},  // macros of macros
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        zrc::Result result;
        std::string error;
        // The parentheses keep the expression whole, and adding 0L makes the result a long, stored
        // in four bytes. Without the L a number takes two bytes, and one like 0x50000000 would be
        // refused.
        std::string script =
            std::string("#define ONE 1\n#define TWO (ONE + ONE)\n1 RCDATA BEGIN (") + c.expr + ") + 0L END\n";
        ASSERT_TRUE(Compile(script, result, error)) << error;
        ASSERT_EQ(result.resources.size(), 1u);
        const auto& d = result.resources[0].data;
        ASSERT_EQ(d.size(), 4u);
        // Bytes are stored lowest first: 0x50000000 arrives as 00 00 00 50. The top byte is made
        // unsigned before its shift, because 0x80 or more shifted by 24 would run into the sign
        // bit of an int.
        EXPECT_EQ(static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16) | static_cast<uint32_t>(d[3]) << 24, c.value);
    }
}

TEST_F(RcCompiler, ConditionalsAndLanguages) {
    // HAVE is 1, so the first branch is taken and ID becomes 5. The skipped parts hold an #error,
    // an include of a file that does not exist, and a stray quote and @; each would fail the
    // compile if skipped text were still acted on.
    const char* script =
        "#define HAVE 1\n"
        "#if defined(HAVE) && HAVE > 0\n"
        "#define ID 5\n"
        "#elif 1\n"
        "#define ID 6\n"
        "#else\n"
        "#error never\n"
        "#endif\n"
        "#ifndef HAVE\n"
        "#error never\n"
        "#include \"never.h\"\n"
        "Don't @ compile this\n"
        "#endif\n"
        "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n"
        "ID RCDATA BEGIN 1 END\n"
        "ID RCDATA LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US BEGIN 2 END\n"
        "7 RCDATA BEGIN 3 END\n";
    zrc::Result result;
    std::string error;
    ASSERT_TRUE(Compile(script, result, error)) << error;
    ASSERT_EQ(result.resources.size(), 3u);
    // Sorted by name, then language.
    EXPECT_EQ(result.resources[0].name.id, 5);
    // The English resource comes second in the script but first here, since 0x0409 sorts below
    // 0x0411. Its own LANGUAGE clause applies to it alone.
    EXPECT_EQ(result.resources[0].language, 0x0409);
    EXPECT_EQ(result.resources[1].name.id, 5);
    EXPECT_EQ(result.resources[1].language, 0x0411);
    EXPECT_EQ(result.resources[2].name.id, 7);
    EXPECT_EQ(result.resources[2].language, 0x0411);  // the top-level LANGUAGE holds on
}

struct RunResult {
    // Stays -1 if the program could not be started or did not exit normally, which no real exit
    // status equals.
    int status = -1;
    std::string err;
};

RunResult RunZrc(const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<char*> argv;
    std::string zrc = std::string(ZRC_PATH);
    argv.push_back(zrc.data());
    // argv needs writable character pointers, so the arguments are copied; the copies must stay
    // alive and unchanged until the spawn call returns.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 2 of the child goes to errFile. Truncating it lets runs share one file without
    // reading an earlier run's messages.
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    RunResult r;
    if (posix_spawn(&pid, zrc.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        // Waiting for the child to end means its error output is complete before the file is read
        // below.
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

TEST_F(RcCompiler, ProgramFailsWithoutWritingOutput) {
    std::string bad = dir_ + "/bad.rc", good = dir_ + "/good.rc";
    // The first resource is valid and the second is not, so this shows that nothing is written
    // even when part of the script compiled.
    WriteText(bad, "1 RCDATA BEGIN 1 END\n2 RCDATA BEGIN WS_NOPE END\n");
    WriteText(good, "#include \"ids.inc\"\nIDD_ONE RCDATA BEGIN 1 END\n");
    std::string out = dir_ + "/out.cpp", dep = dir_ + "/out.d";
    RunResult r = RunZrc({"-o", out, "-d", dep, bad}, dir_ + "/err.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad + ":2: unknown name 'WS_NOPE'"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(dir_ + "/out.bin"));
    EXPECT_FALSE(Exists(dep));

    // Include folders are searched; the output and the dependency file name every input.
    std::string inc = zt::ScratchDir("rc-inc");
    WriteText(inc + "/ids.inc", "#define IDD_ONE 10\n");
    r = RunZrc({"-I", inc, "-o", out, "-d", dep, good}, dir_ + "/err.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream o(out), d(dep);
    std::stringstream os, ds;
    os << o.rdbuf();
    ds << d.rdbuf();
    EXPECT_NE(os.str().find("ZeltorResourceTable"), std::string::npos);
    // 1033 is 0x0409, US English: the language a resource gets when its script has no LANGUAGE
    // statement.
    EXPECT_NE(os.str().find("10, 1033, 0}"), std::string::npos) << os.str();
    // The bytes are in the blob beside the source, which links it in by its whole path.
    std::ifstream b(dir_ + "/out.bin", std::ios::binary);
    const std::string blob((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // The number 1 without L gives two bytes, low byte first. The length is passed because the
    // string would otherwise end at the zero byte.
    EXPECT_EQ(blob, std::string("\x01\x00", 2));
    // The path's quotes are expected with backslashes before them, since the directive sits inside
    // a string literal of the generated source.
    EXPECT_NE(os.str().find(".incbin \\\"" + dir_ + "/out.bin\\\""), std::string::npos) << os.str();
    EXPECT_NE(ds.str().find(inc + "/ids.inc"), std::string::npos) << ds.str();

    // With no input script the status is 2, distinct from the 1 of a script that fails to compile.
    EXPECT_EQ(RunZrc({"-o", out}, dir_ + "/err.txt").status, 2);  // usage
}

}  // namespace
