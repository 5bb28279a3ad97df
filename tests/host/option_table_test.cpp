// The option table against what is made from it and what documents it.
#include "host/option_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/run_files.h"
#include "support/temp_files.h"

namespace {

// The options named in the first cell of a file's table rows ("| `--wav=FILE`, `--decoder=...` | ...").
std::set<std::string> options_in_tables(const std::string& markdown) {
    std::set<std::string> names;
    const std::regex option_in_backticks("`(--[a-z0-9-]+)");
    size_t at = 0;
    while (at < markdown.size()) {
        const size_t end = std::min(markdown.find('\n', at), markdown.size());
        const std::string line = markdown.substr(at, end - at);
        at = end + 1;
        if (line.rfind("| `--", 0) != 0) continue;
        // The first cell ends at the first "|" that is not written "\|".
        size_t cell_end = 1;
        while ((cell_end = line.find('|', cell_end)) != std::string::npos && line[cell_end - 1] == '\\')
            ++cell_end;
        const std::string cell = line.substr(0, cell_end);
        for (std::sregex_iterator m(cell.begin(), cell.end(), option_in_backticks), none; m != none; ++m)
            names.insert((*m)[1]);
    }
    return names;
}

TEST(OptionTable, TheReadmesTablesListEveryOptionAndNoOther) {
    std::set<std::string> table;
    for (const host::OptionSpec& entry : host::host_options()) table.insert(entry.name);
    EXPECT_EQ(options_in_tables("| `--a=x\\|y`, `--b` | `--c` |\n| x | `--d` |\n"),
              (std::set<std::string>{"--a", "--b"}));  // the reading itself
    // A README without a table of options has nothing to hold to the table.
    for (const char* readme : {"README.md", "host/README.md"}) {
        SCOPED_TRACE(readme);
        const std::set<std::string> documented =
            options_in_tables(test::read_whole_file(std::string(SRND_SOURCE_DIR) + "/" + readme));
        if (std::string(readme) == "README.md") {
            ASSERT_FALSE(documented.empty());
        }
        if (documented.empty()) continue;
        for (const std::string& name : table)
            EXPECT_TRUE(documented.count(name)) << name << " is not in its table";
        for (const std::string& name : documented)
            EXPECT_TRUE(table.count(name)) << name << " is no host option";
    }
}

TEST(OptionTable, EveryEntryIsWhole) {
    std::set<std::string> names;
    for (const host::OptionSpec& entry : host::host_options()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "twice in the table";
        EXPECT_EQ(entry.name.rfind("--", 0), 0u);
        EXPECT_TRUE(entry.take != nullptr);
        EXPECT_EQ(entry.kind == host::OptionKind::File, entry.path != nullptr);
        EXPECT_EQ(entry.kind == host::OptionKind::Flag, entry.value.empty());
        EXPECT_FALSE(entry.help.empty() && entry.word_help.empty()) << "no words in the help";
        EXPECT_NE(host::usage_text().find(entry.name), std::string::npos);
    }
}

// Every file option reaches the list of the run's files with its use, inputs first, each in the
// table's order, so that a clash names the output first.
TEST(OptionTable, EveryFileOptionIsInTheRunsFiles) {
    std::vector<std::string> args;
    std::vector<host::NamedFile> expected;
    for (const host::NamedFile::Use use : {host::NamedFile::Use::Input, host::NamedFile::Use::Output}) {
        for (const host::OptionSpec& entry : host::host_options())
            if (entry.kind == host::OptionKind::File && entry.use == use) {
                const std::string path = entry.name.substr(2) + (entry.name == "--plot"         ? ".svg"
                                                                 : entry.name == "--screenshot" ? ".png"
                                                                                                : ".file");
                args.push_back(entry.name + "=" + path);
                expected.push_back({entry.name, path, use});
            }
        if (use == host::NamedFile::Use::Input) expected.push_back({"-F", "voice.raw", use});
    }
    args.push_back("-Fvoice.raw");
    std::vector<const char*> argv{"srnd"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const host::ParsedOptions parsed = host::parse_options(int(argv.size()), argv.data(), {});
    ASSERT_EQ(parsed.error, "");
    const std::vector<host::NamedFile> files = host::run_files(parsed.options);
    ASSERT_EQ(files.size(), expected.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].option, expected[i].option);
        EXPECT_EQ(files[i].path, expected[i].path);
        EXPECT_EQ(files[i].use, expected[i].use) << files[i].option;
    }
    EXPECT_GE(files.size(), 11u);  // script, exec, line-in, hrtf, -F and six outputs at least
}

}  // namespace
