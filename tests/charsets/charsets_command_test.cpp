// txfile charsets: every set of the registry listed with its number, name and kind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "charsets/charset_registry.h"
#include "support/shell.h"

namespace txf {
namespace {

using Output = txftest::ShellResult;

Output RunCharsets(const std::string &args) {
    return txftest::RunBash(std::string(TXFILE_CLI) + " charsets " + args);
}

TEST(CharsetsCommand, ListsEverySetOnceWithItsNumberNameAndKind) {
    Output o = RunCharsets("");
    ASSERT_EQ(o.status, 0);
    std::istringstream lines(o.out);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(count, AllCharSets().size());
        const CharSetEntry &e = AllCharSets()[count++];
        std::istringstream fields(line);
        unsigned id = 0;
        std::string name, kind;
        fields >> id >> name >> kind;
        EXPECT_EQ(id, e.id);
        EXPECT_EQ(name, e.name);
        const char *want = e.kind == CharSetKind::DoubleByte   ? "double"
                           : e.kind == CharSetKind::SingleByte ? "single"
                           : e.kind == CharSetKind::Identity   ? "identity"
                                                               : "unicode";
        EXPECT_EQ(kind, want) << line;
    }
    EXPECT_EQ(count, AllCharSets().size());
}

TEST(CharsetsCommand, AliasesAndUsage) {
    Output o = RunCharsets("--aliases");
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("CP1252"), std::string::npos);
    EXPECT_NE(o.out.find("WINDOWS-1252"), std::string::npos);
    EXPECT_NE(o.out.find("(SJIS, SHIFT-JIS"), std::string::npos);
    // The extension sets of the registry show with no change to the command.
    EXPECT_NE(o.out.find("100  UTF-8"), std::string::npos);
    EXPECT_EQ(RunCharsets("--bogus").status, 2);
    Output help = RunCharsets("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: txfile charsets"), std::string::npos);
}

// The other commands take their sets from the same registry: names without regard to case,
// numeric aliases, numbers; an unknown name is a usage error.
TEST(CharsetsCommand, OtherCommandsTakeTheRegistrysNames) {
    struct Case {
        const char *args;
        int status;
        const char *out;
    };
    const Case cases[] = {
        {"dbcs to-host euc-jp 889F", 0, "B0A1\n"},
        {"dbcs to-host 57 889F", 0, "B0A1\n"},
        {"dbcs to-host no-such-set 889F", 2, ""},
    };
    for (const Case &c : cases) {
        Output o = txftest::RunBash(std::string(TXFILE_CLI) + " " + c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        if (c.status == 0) {
            EXPECT_EQ(o.out, c.out) << c.args;
        }
    }
    Output numericAlias = txftest::RunBash("printf '\\x82' | " + std::string(TXFILE_CLI) +
                                           " xlat --from=437 --to=latin1 | od -An -tx1");
    EXPECT_EQ(numericAlias.status, 0) << numericAlias.err;
    EXPECT_EQ(numericAlias.out, " e9\n");
}

}  // namespace
}  // namespace txf
