#include "app/info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/ticks.h"
#include "expected_info_texts.h"
#include "support/program_fixture.h"

namespace {

using test::ProgramTest;
namespace key = test::key;

constexpr emu::TimeNs MS = 1'000'000;
constexpr emu::TimeNs SECOND = 1000 * MS;

class InfoTest : public ProgramTest {
  protected:
    // Machine times at which the page prompts were taken away, that is when their keys were read.
    std::vector<emu::TimeNs> prompt_answers() const {
        std::vector<emu::TimeNs> at;
        for (size_t i = 0; i < console.size(); ++i)
            if (console[i] == '\r') at.push_back(console_at[i]);
        return at;
    }
};

TEST_F(InfoTest, IntroductionIsPrintedByteForByte) {
    run([] { app_show_info(INFO_INTRO); });
    EXPECT_EQ(console, expected_info::cp437(expected_info::INTRO));
    // Eleven line ends first, which push what the screen showed before up and away.
    EXPECT_EQ(console.substr(0, 13), std::string(12, '\n') + "T");
}

TEST_F(InfoTest, UsageIsPrintedByteForByteWithoutAPrompt) {
    // No key is typed and none can come: a prompt would stop the run.
    run([] { app_show_info(INFO_USAGE); });
    EXPECT_EQ(console, expected_info::cp437(expected_info::USAGE));
}

TEST_F(InfoTest, PagesArePrintedByteForByteEachEndedByAPrompt) {
    press_at(1 * SECOND, emu::Keystroke{key::SPACE});
    press_at(2 * SECOND, emu::Keystroke{key::ENTER});
    press_at(3 * SECOND, emu::Keystroke{key::A});
    run([] { app_show_info(INFO_PAGES); });
    EXPECT_EQ(console, expected_info::for_flags(INFO_PAGES));
    // Each page waits for its key.
    const std::vector<emu::TimeNs> answers = prompt_answers();
    ASSERT_EQ(answers.size(), 3u);
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_GE(answers[i], emu::TimeNs(i + 1) * SECOND);
        EXPECT_LT(answers[i], emu::TimeNs(i + 1) * SECOND + 10 * MS);
    }
}

TEST_F(InfoTest, MixerPageRowsFitAnEightyColumnScreen) {
    answer_prompts_with(key::SPACE);
    run([] { app_show_info(INFO_PAGES); });
    const std::string erased = expected_info::PROMPT_ERASED;
    const size_t first = console.find(erased) + erased.size();
    const size_t end = console.find(expected_info::PROMPT, first);
    ASSERT_NE(end, std::string::npos);
    std::string page = console.substr(first, end - first);
    ASSERT_TRUE(page.ends_with("\n\n"));
    page.pop_back();
    int rows = 0;
    for (size_t at = 0; at < page.size(); ++rows) {
        const size_t line_end = page.find('\n', at);
        EXPECT_EQ(line_end - at, 78u) << "row " << rows + 1;
        at = line_end + 1;
    }
    EXPECT_EQ(rows, 22);
}

// The parameter base first: the machine is large, and a base placed after it is too far from the
// object's start for the sanitizer's type check.
class InfoFlagsTest : public ::testing::WithParamInterface<uint16_t>, public InfoTest {};

TEST_P(InfoFlagsTest, SelectedPartsArePrintedInOrder) {
    answer_prompts_with(key::ENTER);
    run([this] { app_show_info(GetParam()); });
    EXPECT_EQ(console, expected_info::for_flags(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(AllSelections, InfoFlagsTest, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7));

TEST_F(InfoTest, KeysTypedBeforeAPromptAreDropped) {
    press_at(0, emu::Keystroke{key::A});
    press_at(0, emu::Keystroke{key::UP});
    press_at(0, emu::Keystroke{key::B});
    press_at(1 * SECOND, emu::Keystroke{key::SPACE});
    press_at(2 * SECOND, emu::Keystroke{key::SPACE});
    press_at(3 * SECOND, emu::Keystroke{key::SPACE});
    uint16_t left_over = 0xDEAD;
    run([&] {
        app_wait_ticks(2);  // the early keys are all in the BIOS buffer before the first page
        app_show_info(INFO_PAGES);
        left_over = app_read_key(0);
    });
    const std::vector<emu::TimeNs> answers = prompt_answers();
    ASSERT_EQ(answers.size(), 3u);
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_GE(answers[i], emu::TimeNs(i + 1) * SECOND);
    EXPECT_EQ(left_over, 0);
}

TEST_F(InfoTest, ExtendedKeyAnswersAPromptWithBothItsBytes) {
    press_at(1 * SECOND, emu::Keystroke{key::UP});
    press_at(2 * SECOND, emu::Keystroke{key::F1});
    press_at(3 * SECOND, emu::Keystroke{key::LEFT});
    uint16_t left_over = 0xDEAD;
    run([&] {
        app_show_info(INFO_PAGES);
        left_over = app_read_key(0);  // the scan code of the last key, if the prompt left it
    });
    EXPECT_EQ(console, expected_info::for_flags(INFO_PAGES));
    EXPECT_EQ(prompt_answers().size(), 3u);
    EXPECT_EQ(left_over, 0);
}

TEST_F(InfoTest, ReadKeyWithoutWaitReturnsZeroAtOnceWhenNoKeyIsWaiting) {
    // No key can ever come: a read that waited would stop the run.
    uint16_t code = 0xDEAD;
    emu::TimeNs took = -1;
    run([&] {
        const emu::TimeNs start = m.now();
        code = app_read_key(0);
        took = m.now() - start;
    });
    EXPECT_EQ(code, 0);
    EXPECT_LT(took, 1 * MS);  // machine time: no tick went by
}

TEST_F(InfoTest, ReadKeyWithoutWaitDoesNotWaitForAKeyOnItsWay) {
    press_at(1 * SECOND, emu::Keystroke{key::A});
    uint16_t early = 0xDEAD, later = 0;
    emu::TimeNs early_at = -1;
    run([&] {
        early = app_read_key(0);
        early_at = m.now();
        later = app_read_key(1);
    });
    EXPECT_EQ(early, 0);
    EXPECT_LT(early_at, 1 * MS);
    EXPECT_EQ(later, 'a');
}

TEST_F(InfoTest, ReadKeyWithWaitTakesOnlyANewKey) {
    press_at(0, emu::Keystroke{key::A});
    press_at(0, emu::Keystroke{key::RIGHT});
    press_at(1 * SECOND, emu::Keystroke{key::B});
    uint16_t code = 0;
    emu::TimeNs at = 0;
    run([&] {
        app_wait_ticks(1);
        code = app_read_key(1);
        at = m.now();
    });
    EXPECT_EQ(code, 'b');
    EXPECT_GE(at, 1 * SECOND);
}

struct KeyCase {
    uint16_t bios_key;
    uint16_t code;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "BIOS key " << std::hex << c.bios_key;
}

class ReadKeyCodeTest : public ::testing::WithParamInterface<KeyCase>, public InfoTest {};

TEST_P(ReadKeyCodeTest, WaitingKeyIsReturnedAsItsCode) {
    press_at(0, emu::Keystroke{GetParam().bios_key});
    uint16_t code = 0, then = 0xDEAD;
    run([&] {
        app_wait_ticks(1);
        code = app_read_key(0);
        then = app_read_key(0);
    });
    EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(then, 0) << "the key was taken whole";
}

INSTANTIATE_TEST_SUITE_P(OrdinaryAndExtended, ReadKeyCodeTest,
                         ::testing::Values(KeyCase{key::A, 'a'}, KeyCase{key::ENTER, 0x0D},
                                           KeyCase{key::ESC, 0x1B}, KeyCase{0x0B30, '0'},
                                           KeyCase{key::UP, 0x4800}, KeyCase{key::DOWN, 0x5000},
                                           KeyCase{key::LEFT, 0x4B00}, KeyCase{key::RIGHT, 0x4D00},
                                           KeyCase{key::F1, 0x3B00}));

}  // namespace
