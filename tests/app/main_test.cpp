/*
 * Runs the program from its command line to its exit and checks the status and the whole console
 * text. Cases that show the pages first arrange a key to answer the prompts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_info_texts.h"
#include "support/program_fixture.h"

namespace {

using test::ProgramTest;
namespace key = test::key;

class MainTest : public ProgramTest {};

TEST_F(MainTest, NoArgumentShowsEveryPageAndTheUsageAndEndsWith255) {
    answer_prompts_with(key::SPACE);
    const auto end = run_main({});
    EXPECT_EQ(end.status, 255);
    EXPECT_FALSE(end.by_break);
    EXPECT_EQ(console, expected_info::for_flags(7));
}

// The text is the same as without an argument; only the status differs.
TEST_F(MainTest, HelpShowsIntroductionPagesAndUsageAndEndsWith0) {
    answer_prompts_with(key::SPACE);
    const auto end = run_main({"-H"});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(console, expected_info::for_flags(7));
}

// The options are taken and reported before the setup is tried, so their lines precede the error.
TEST_F(MainTest, WithoutTheResidentDriverTheSetupFailsAndTheVectorIsGivenBack) {
    const pc::FarPtr irq7_vector = m.vector(0x0F);
    const auto end = run_main({"-K", "-M2"});
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(console, expected_info::for_flags(1) +
                           "Taking input from the keyboard only\nmixer index 2\n\n" +
                           "Cannot find TXSOUND.SYS\nUnable to setup the sound routines!\n");
    EXPECT_EQ(m.vector(0x0F), irq7_vector) << "the layer's handler was removed before the end";
}

}  // namespace
