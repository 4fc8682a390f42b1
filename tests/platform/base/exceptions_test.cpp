/*
 * Checks that a thrown EFOpenError is caught through its base EStreamError and gives the same text
 * from Message() and what().
 */
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, StreamErrorsAreCaughtAsTheirBaseWithTheirMessage)
{
    try {
        throw EFOpenError("Cannot open file \"x\"");
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"x\"");
        EXPECT_STREQ(e.what(), "Cannot open file \"x\"");
        return;
    }
    FAIL() << "EFOpenError was not caught as EStreamError";
}
