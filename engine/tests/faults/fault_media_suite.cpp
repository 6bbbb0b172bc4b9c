// A fault test suite over one FaultMedia.
#include "faults/fault_media_suite.h"

#include "ffmpeg/input_deadline.h"

namespace vel::test {

FaultMedia* FaultMediaSuite::media_ = nullptr;

void FaultMediaSuite::setUpMedia(uint32_t idleLimitMs)
{
    // The limit is in place before the first player of the suite can open anything.
    ffx::setIdleLimitForTesting(idleLimitMs);
    media_ = new FaultMedia();
}

void FaultMediaSuite::TearDownTestSuite()
{
    delete media_;
    media_ = nullptr;
    ffx::setIdleLimitForTesting(0);
}

void FaultMediaSuite::TearDown()
{
    // The empty rule goes to the segments and the MP4 lesson only, so a case that gives kVod a
    // rule has to clear it itself.
    for (int i = 0; i < FaultMedia::kSegments; ++i)
        server().setRule(FaultMedia::segment(i), {});
    for (int i = 0; i < FaultMedia::kHlsLessonSegments; ++i)
        server().setRule(FaultMedia::hlsLessonSegment(i), {});
    server().setRule(FaultMedia::kLesson, {});
}

}  // namespace vel::test
