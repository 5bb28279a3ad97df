// One host option as everything that knows options sees it: its name, what its value is, the help's
// words and what it sets. The table of them (host/option_table.cpp) makes the parser's options and
// checks, the help, the list of a run's files and what the READMEs' tables are tested against. The
// functions below make the specs of each kind; a kind's complaints and number syntax are the same
// for every option of that kind.
//
// Numbers are written in decimal, with an optional fraction and exponent (90, 1.5, .5, 2e3); an
// option that counts takes a whole number. No sign, no hexadecimal (the card's base port is a choice
// of words, not a number).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emu/scheduler.h"
#include "host/files/file_identity.h"

namespace host {

struct Options;

enum class OptionKind {
    Flag,     // no value: --help
    Choice,   // one of a few words
    Number,   // a whole number in a range
    Seconds,  // a positive number of seconds
    File,     // a file the run reads or writes
    Name,     // any other word: a device's name
};

struct OptionSpec {
    std::string name;   // "--memory"
    std::string value;  // the value as the help shows it ("KIB", "real|virtual"); empty for a flag
    std::string help;   // one paragraph, wrapped by the help
    // A Choice whose words each have a line of their own in the help: the word and its line.
    std::vector<std::pair<std::string, std::string>> word_help;
    std::string section;  // the help's heading above it; empty: the first, unheaded part
    OptionKind kind = OptionKind::Flag;
    NamedFile::Use use = NamedFile::Use::Input;  // a File's
    // Checks a value and sets it; false when it is not good, with what is wrong with it in `error`,
    // to follow the option's name in the message ("\"x\" is not 64-640 (KiB)").
    std::function<bool(const std::string& value, Options& o, std::string& error)> take;
    // A File's path in the options.
    std::function<const std::string&(const Options&)> path;
};

// The one number syntax. Whether `text` is a decimal number (see above); its value in `out`.
bool parse_decimal(std::string_view text, double& out);
// A whole number from `low` to `high` in that syntax.
bool parse_whole(std::string_view text, long low, long high, long& out);
// A size in bytes: a whole number, with K, M or G after it for KiB, MiB or GiB, from `low` to 2^50.
bool parse_size(std::string_view text, uint64_t low, uint64_t& out);
// A positive number of seconds below 10^9, as nanoseconds (at least 1).
bool parse_seconds(std::string_view text, emu::TimeNs& out);

// "a, b or c"
std::string spoken_list(const std::vector<std::string>& words);
// `why` into `error`, and false: a refusal in one expression.
inline bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}
// Whether a value may be a file's or a device's name; else false, and why in `error`: one that starts
// with "-" is an option the user meant to give on its own ("--wav --timeout=1" takes the second word
// as the file), so it is refused rather than written as a file of that name.
bool may_be_a_name(const std::string& value, bool file, std::string& error);

// The specs of each kind. `field` is a callable that gives the option's place in Options, e.g.
// [](auto& o) -> auto& { return o.trace_file; } (generic, so that it serves the const list of
// files too).

template <class Field>
OptionSpec flag_option(std::string name, std::string help, Field field) {
    OptionSpec s{std::move(name), "", std::move(help), {}, "", OptionKind::Flag, {}, nullptr, nullptr};
    s.take = [field](const std::string&, Options& o, std::string&) {
        field(o) = true;
        return true;
    };
    return s;
}

// A word of a Choice, what it means and, where the words are told one by one in the help, its line.
template <class T>
struct ChoiceWord {
    std::string word;
    T meaning;
    std::string help = "";
};

template <class T, class Field>
OptionSpec choice_option(std::string name, std::vector<ChoiceWord<T>> words, std::string help, Field field) {
    OptionSpec s{std::move(name), "", std::move(help), {}, "", OptionKind::Choice, {}, nullptr, nullptr};
    std::vector<std::string> names;
    for (const ChoiceWord<T>& w : words) {
        names.push_back(w.word);
        s.value += (s.value.empty() ? "" : "|") + w.word;
        if (!w.help.empty()) s.word_help.emplace_back(w.word, w.help);
    }
    s.take = [words = std::move(words), names, field](const std::string& v, Options& o, std::string& error) {
        for (const ChoiceWord<T>& w : words)
            if (v == w.word) {
                field(o) = w.meaning;
                return true;
            }
        return refuse(error, "\"" + v + "\" is not " + spoken_list(names));
    };
    return s;
}

// `set(o, n)` takes the number; `unit` follows the range in a complaint ("KiB" gives "64-640 (KiB)").
template <class Set>
OptionSpec number_option(std::string name, std::string value, long low, long high, std::string unit,
                         std::string help, Set set) {
    OptionSpec s{std::move(name), std::move(value), std::move(help), {}, "", OptionKind::Number, {},
                 nullptr,         nullptr};
    s.take = [low, high, unit = std::move(unit), set](const std::string& v, Options& o, std::string& error) {
        long n = 0;
        if (!parse_whole(v, low, high, n))
            return refuse(error, "\"" + v + "\" is not " + std::to_string(low) + "-" + std::to_string(high) +
                                     (unit.empty() ? "" : " (" + unit + ")"));
        set(o, n);
        return true;
    };
    return s;
}

template <class Field>
OptionSpec seconds_option(std::string name, std::string help, Field field) {
    OptionSpec s{std::move(name),     "SECONDS", std::move(help), {},     "",
                 OptionKind::Seconds, {},        nullptr,         nullptr};
    s.take = [field](const std::string& v, Options& o, std::string& error) {
        return parse_seconds(v, field(o)) ||
               refuse(error, "\"" + v + "\" is not a positive number of seconds");
    };
    return s;
}

// `check(path, error)`: false, and why, when something else is wrong with the name (a picture's
// extension, say).
template <class Field>
OptionSpec file_option(std::string name, NamedFile::Use use, std::string help, Field field,
                       bool (*check)(const std::string&, std::string&) = nullptr) {
    OptionSpec s{std::move(name), "FILE", std::move(help), {}, "", OptionKind::File, use, nullptr, nullptr};
    s.take = [field, check](const std::string& v, Options& o, std::string& error) {
        if (v.empty()) return refuse(error, "needs a FILE");
        if (!may_be_a_name(v, true, error) || (check && !check(v, error))) return false;
        field(o) = v;
        return true;
    };
    s.path = [field](const Options& o) -> const std::string& { return field(o); };
    return s;
}

// `needs`: the complaint for an empty value ("needs a NAME").
template <class Field>
OptionSpec name_option(std::string name, std::string value, std::string needs, std::string help,
                       Field field) {
    OptionSpec s{std::move(name), std::move(value), std::move(help), {}, "", OptionKind::Name, {},
                 nullptr,         nullptr};
    s.take = [field, needs = std::move(needs)](const std::string& v, Options& o, std::string& error) {
        if (v.empty()) return refuse(error, needs);
        if (!may_be_a_name(v, false, error)) return false;
        field(o) = v;
        return true;
    };
    return s;
}

// A value read by its own rule (a version, a port); `take` as OptionSpec::take.
inline OptionSpec custom_option(std::string name, std::string value, OptionKind kind, std::string help,
                                std::function<bool(const std::string&, Options&, std::string&)> take) {
    return {std::move(name), std::move(value), std::move(help), {}, "", kind, {}, std::move(take), nullptr};
}

}  // namespace host
