/*
 * Checks the os-release line parser against a table of texts, and the file reader against fixture
 * files, comparing the id, name and version each yields. Each row is named with SCOPED_TRACE, so a
 * failing expectation reports which row broke. A key that never appears leaves "unknown" for the
 * id, "Unknown" for the name and an empty version, as the empty-text row shows.
 */
#include "lib/os_release.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnvik {
namespace {

// Expected values in id, name, version order, so each table row can give them as a three-string
// brace list.
struct Fields {
    std::string id, name, version;
};

// Compares the fields one by one, so a failure names the field that differs.
void expect_fields(const DistroFields& got, const Fields& want) {
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.version, want.version);
}

TEST(ParseOsRelease, LineRules) {
    struct Case {
        const char* name;
        std::string text;
        Fields want;
    };
    // Only lines beginning exactly with ID=, NAME= or VERSION_ID= count, and the last such line
    // wins. One carriage return before a line feed is dropped, and double quotes are trimmed from
    // both ends while single quotes stay. A repeated key prefix is stripped too: "ID=ID=ID=pop"
    // yields "pop", and "NAME=NAME=\"x\"" yields "x".
    const Case cases[] = {
        {"empty text", "", {"unknown", "Unknown", ""}},
        {"bare and quoted", "ID=ubuntu\nNAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\n", {"ubuntu", "Ubuntu", "24.04"}},
        {"quoted id", "ID=\"ubuntu\"", {"ubuntu", "Unknown", ""}},
        {"single quotes stay", "ID='ubuntu'\n", {"'ubuntu'", "Unknown", ""}},
        {"CRLF line ends", "ID=arch\r\nNAME=Arch\r\n", {"arch", "Arch", ""}},
        {"last line keeps a lone CR", "NAME=Arch\r\nID=arch\r", {"arch\r", "Arch", ""}},
        {"CR inside a line stays", "NAME=A\rB\n", {"unknown", "A\rB", ""}},
        {"empty value", "ID=debian\nID=\n", {"", "Unknown", ""}},
        {"last line wins", "ID=debian\nID=ubuntu\nNAME=One\nNAME=Two\n", {"ubuntu", "Two", ""}},
        {"only ID_LIKE", "ID_LIKE=debian\nPRETTY_NAME=\"Debian\"\nVERSION=\"12\"\n", {"unknown", "Unknown", ""}},
        {"leading blanks ignored", " ID=ubuntu\n\tNAME=x\n", {"unknown", "Unknown", ""}},
        {"case-sensitive keys", "id=ubuntu\nName=x\n", {"unknown", "Unknown", ""}},
        {"repeated prefix stripped", "ID=ID=ID=pop\nNAME=NAME=\"x\"\n", {"pop", "x", ""}},
        {"many quotes at both ends", "NAME=\"\"\"Pop!_OS\"\"\nVERSION_ID=\"\"", {"unknown", "Pop!_OS", ""}},
        {"inner quote stays", "NAME=\"say \\\"hi\\\"\"\n", {"unknown", "say \\\"hi\\", ""}},
        {"blanks stay", "NAME=  Arch Linux  \n", {"unknown", "  Arch Linux  ", ""}},
        {"blank around equals is no match", "ID = ubuntu\n", {"unknown", "Unknown", ""}},
        {"UTF-8 kept", "NAME=\"Schr\303\266dinger\"\n", {"unknown", "Schr\303\266dinger", ""}},
        {"no final line feed", "VERSION_ID=15.2", {"unknown", "Unknown", "15.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_fields(parse_os_release(c.text), c.want);
    }
}

// Each row names a fixture file. A file that cannot be opened yields the same defaults as empty
// text rather than an error.
TEST(ReadOsRelease, RealFiles) {
    struct Case {
        const char* file;
        Fields want;
    };
    const Case cases[] = {
        {"debian12", {"debian", "Debian GNU/Linux", "12"}},
        {"debian13", {"debian", "Debian GNU/Linux", "13"}},
        {"ubuntu24", {"ubuntu", "Ubuntu", "24.04"}},
        {"popos22", {"pop", "Pop!_OS", "22.04"}},
        {"linuxmint22", {"linuxmint", "Linux Mint", "22.1"}},
        {"linuxmint17", {"ubuntu", "Ubuntu", "14.04"}},  // Mint 17 still shipped Ubuntu's file
        {"arch", {"arch", "Arch Linux", ""}},
        {"manjaro1512", {"manjaro", "Manjaro Linux", ""}},
        {"fedora30", {"fedora", "Fedora", "30"}},
        {"fedora19", {"fedora", "Fedora", "19"}},
        {"opensuse15", {"opensuse-leap", "openSUSE Leap", "15.2"}},
        {"centos7", {"centos", "CentOS Linux", "7"}},
        {"not-utf8", {"unknown", "Unknown", ""}},  // the whole file counts as unreadable
        {"no-such-file", {"unknown", "Unknown", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        expect_fields(read_os_release(std::string(TARNVIK_FIXTURES) + "/os-release/" + c.file), c.want);
    }
}

}  // namespace
}  // namespace tarnvik
