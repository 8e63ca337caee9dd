/*
 * Checks the text made from a caught exception: the type, then the message if it adds something.
 * describe_thrown throws a value and passes the exception in flight to describe_exception.
 */
#include "base/exception_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <stdexcept>

#include "base/lumivane_error.h"

namespace lumivane {

// A failure of the program's own kind, to show that its namespace stays out of the text.
class ProbeCancelled : public LumivaneError {
  public:
    ProbeCancelled() : LumivaneError("cancelled by the user") {}
};

namespace {

// Taken by value as its exact type, because throwing through a reference to a base class would
// slice the object and lose the type's name.
template <typename Failure>
std::string describe_thrown(Failure failure) {
    try {
        throw failure;
    } catch (...) {
        return describe_exception(std::current_exception());
    }
}

TEST(ExceptionText, NamesTypeAndMessage) {
    EXPECT_EQ(describe_thrown(std::runtime_error("tile 3 failed")), "std::runtime_error: tile 3 failed");
    EXPECT_EQ(describe_thrown(LumivaneError("model missing")), "LumivaneError: model missing");
    EXPECT_EQ(describe_thrown(ProbeCancelled()), "ProbeCancelled: cancelled by the user");
}

TEST(ExceptionText, EmptyOrRepeatedMessageGivesTheTypeAlone) {
    EXPECT_EQ(describe_thrown(std::runtime_error("")), "std::runtime_error");
    EXPECT_EQ(describe_thrown(std::bad_alloc()), "std::bad_alloc");
}

TEST(ExceptionText, ForeignExceptionsAndNoExceptionStillGiveAText) {
    // An int has no what(), so the type is all there is to tell.
    EXPECT_EQ(describe_thrown(42), "int");
    EXPECT_EQ(describe_exception(nullptr), "unknown exception");
}

}  // namespace
}  // namespace lumivane
