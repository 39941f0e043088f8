// The build's check of the job header's names: the shipped command file passes, and a command file
// with a name no part of the composer knows fails the check with that name (each of those would send
// nothing and say nothing in a printed job).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_program.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Case {
    const char* what;
    const char* from;     // a text of the shipped job commands
    const char* to;       // what it becomes
    const char* message;  // what the check must say
};

const Case kCases[] = {
    {"an entry a rule sends, renamed",
     "    CollateON = ", "    CollateOn = ", "the rule of group Collate sends entry \"CollateON\""},
    {"a placeholder value misspelt", "%s{API(UserName),", "%s{API(UserNme),",
     "no value has the placeholder name \"UserNme\""},
    {"a placeholder read from the wrong source", "%s{API(UserName),", "%s{X(UserName),",
     "no value has the placeholder name \"UserName\""},
    {"a group nothing decides", "  group Tandem\n", "  group Tandm\n",
     "group Tandm of the command file: no rule or handler decides it"},
};

class PjlCheck : public zt::MachineTest {
protected:
    // Compiles the command file with one change into a folder beside the shipped model; runs the check.
    zt::ProgramRun Check(const char* from, const char* to) {
        const fs::path folder = zt::ScratchDir("check");
        const fs::path data = folder / "data";
        fs::create_directories(data / "commands");
        const fs::path source = fs::path(zt::SourceDir()) / "data";
        fs::copy_file(source / "zeltor_m.zpds", data / "zeltor_m.zpds");
        std::string job = Read(source / "commands" / "pjl_job.zpds");
        if (from != nullptr) {
            const size_t at = job.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) job.replace(at, std::strlen(from), to);
        }
        std::ofstream(data / "commands" / "pjl_job.zpds", std::ios::binary) << job;
        fs::copy_file(fs::path(zt::BinDir()) / "ZELTOR_D.ZPD", folder / "ZELTOR_D.ZPD");
        const zt::ProgramRun compiled =
            zt::RunProgram({(fs::path(zt::BinDir()) / "zpdc").string(), "-o", (folder / "ZELTOR_M.ZPD").string(),
                            (data / "zeltor_m.zpds").string()});
        EXPECT_EQ(compiled.exitCode, 0) << compiled.output;
        return zt::RunProgram({(fs::path(zt::BinDir()) / "pjlcheck").string(), folder.string()});
    }
};

TEST_F(PjlCheck, TheShippedCommandsPassAndEachUnknownNameFailsNamed) {
    const zt::ProgramRun shipped = Check(nullptr, nullptr);
    EXPECT_EQ(shipped.exitCode, 0) << shipped.output;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const zt::ProgramRun run = Check(c.from, c.to);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// A rule's service and a value it names are found by name when the header is composed: one nothing
// knows fails the check, named, whether or not the command file has the rule's group.
TEST_F(PjlCheck, AServiceOrValueNoPartKnowsFailsNamed) {
    const zt::ProgramRun run = zt::RunProgram({PJLCHECK_BAD_RULES, zt::BinDir()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const char* message : {"the rule of group Staple does not read: unknown service \"stapel\"",
                                "the rule of group NoSuchGroup does not read: unknown service \"gone\"",
                                "the rule of group Duplex does not read: unknown value \"PrintKind_Triplex\""})
        EXPECT_NE(run.output.find(message), std::string::npos) << message << "\n" << run.output;
    EXPECT_EQ(run.output.find("group Collate"), std::string::npos) << run.output;
}

}  // namespace
