/*
 * Runs report_exceptions on small bodies that return or throw, giving each a fresh temporary file
 * for its messages, and compares the returned status and the text left in the file with a table.
 */
#include "host/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ReportExceptions, NothingThrownEscapesAndEachSaysWhatItWas) {
    struct Case {
        std::function<int()> body;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { return 3; }, 3, ""},
        {[]() -> int { throw std::bad_alloc(); }, host::STATUS_INTERNAL_ERROR, "srnd: out of memory\n"},
        {[]() -> int { throw std::length_error("vector"); }, host::STATUS_INTERNAL_ERROR,
         "srnd: internal error: vector\n"},
        {[]() -> int { throw 7; }, host::STATUS_INTERNAL_ERROR, "srnd: internal error\n"},
    };
    for (const Case& c : cases) {
        std::FILE* messages = std::tmpfile();
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(host::report_exceptions(c.body, messages), c.status);
        // The stream stands at its end after the messages are written; going back to the start
        // lets the same handle read them.
        std::rewind(messages);
        std::string text;
        for (int ch; (ch = std::fgetc(messages)) != EOF;) text += char(ch);
        std::fclose(messages);
        EXPECT_EQ(text, c.message);
    }
}

}  // namespace
