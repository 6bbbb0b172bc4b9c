// A fault test suite: one FaultMedia for all its cases, the engine's read
// time-out shortened while it runs, and the server reset after each case.
#pragma once

#include "faults/fault_media.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vel::test {

class FaultMediaSuite : public ::testing::Test {
protected:
    // From the suite's own SetUpTestSuite: reads give up after `idleLimitMs` without data.
    static void setUpMedia(uint32_t idleLimitMs);
    static void TearDownTestSuite();
    // Every case leaves the server as it found it.
    void TearDown() override;

    static FaultMedia& media() { return *media_; }
    static kelvo::testing::FaultHttpServer& server() { return media_->server(); }
    static std::string url(const std::string& path) { return media_->url(path); }

private:
    static FaultMedia* media_;
};

}  // namespace vel::test
