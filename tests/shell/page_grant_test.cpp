/*
 * Checks which command names the page may call. page_grant() must hold a fixed number of commands
 * per core module and exactly one extension command. Every name must be unique, must hold a dot
 * with something after it, and must pass is_shell_command. page_grant_allows must refuse near
 * misses, such as an unknown command, a trailing space, a different case or a name with no command
 * part. is_shell_command only has to tell the shell's and extensions' names apart from the
 * program's own commands.
 */
#include "shell/page_grant.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tarnvik::shell {
namespace {

TEST(PageGrant, HoldsTheNineCoreModulesTheSecretStoreAndTheLinkOpening) {
    std::map<std::string, int> per_module;
    int extension_commands = 0;
    for (std::string_view name : page_grant()) {
        if (name.starts_with(core_command_prefix)) {
            auto module = name.substr(core_command_prefix.size());
            // The module is the text between the core prefix and the first dot, so a name
            // continuing "window.x" counts once toward "window".
            ++per_module[std::string(module.substr(0, module.find('.')))];
        } else {
            // Any name without the core prefix must carry the extension prefix; the name is
            // streamed into the failure message so the stray entry shows.
            ASSERT_TRUE(name.starts_with(extension_command_prefix)) << name;
            ++extension_commands;
        }
    }
    const std::map<std::string, int> expected = {{"app", 7},     {"event", 4},     {"image", 5}, {"menu", 22},
                                                 {"path", 8},    {"resources", 1}, {"tray", 11}, {"webview", 4},
                                                 {"window", 26}, {"secret", 3}};
    EXPECT_EQ(per_module, expected);
    EXPECT_EQ(extension_commands, 1);
    EXPECT_TRUE(page_grant_allows("ext:opener.open_url"));
}

TEST(PageGrant, NamesAreUniqueAndWellFormed) {
    std::set<std::string_view> seen;
    for (std::string_view name : page_grant()) {
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        const auto dot = name.find('.');
        // Both checks are needed: for a name without a dot, npos + 1 wraps to 0, and the size
        // check below would then pass for any non-empty name.
        EXPECT_NE(dot, std::string_view::npos) << name;
        EXPECT_LT(dot + 1, name.size()) << name;
        EXPECT_TRUE(is_shell_command(name)) << name;
    }
}

TEST(PageGrant, RefusesEverythingElse) {
    // Each refused name sits one step from a real one: another extension command, an extra
    // character, a missing command, a capital letter, a trailing space, or a program command.
    for (const char* name : {"ext:opener.open_path", "ext:opener.execute", "ext:fs.read_file", "ext:dialog.open",
                             "ext:http.fetch", "shell:event.listen2", "shell:window", "shell:event.",
                             "Shell:event.listen", "shell:event.listen ", "read_config", "", "shell:secret.get"})
        EXPECT_FALSE(page_grant_allows(name)) << name;
}

TEST(PageGrant, ShellNamesAreTellingApartFromProgramCommands) {
    EXPECT_TRUE(is_shell_command("shell:anything"));
    EXPECT_TRUE(is_shell_command("ext:anything"));
    // "shellx" and "extension:x" show that only the full prefix with its colon makes a shell name.
    for (const char* name : {"read_config", "install_hyprland_deps", "Read_Config", "shellx", "extension:x", ""})
        EXPECT_FALSE(is_shell_command(name)) << name;
}

}  // namespace
}  // namespace tarnvik::shell
