#pragma once

#include "core/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// One report handed to the trace hook.
struct TTraceReport {
    std::string message;
    std::string before;
    std::string after;
};

// A test fixture that collects every trace report made during the test.
class TTraceCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports().clear();
        SetTraceHook(&capture);
    }
    void TearDown() override { SetTraceHook(nullptr); }

    static std::vector<TTraceReport>& reports() {
        static std::vector<TTraceReport> collected;
        return collected;
    }

private:
    static void capture(std::string_view message, std::string_view before, std::string_view after) {
        reports().push_back({std::string(message), std::string(before), std::string(after)});
    }
};
