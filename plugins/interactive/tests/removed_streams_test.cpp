// The marks of removed streams: per user under a name, ended by a set-up
// under the name, and bounded with the oldest forgotten first.
#include <gtest/gtest.h>

#include <string>

#include "removed_streams.h"

namespace zevo_interact_plugin {
namespace {

// Contains needs both the name and the user to match, while Forget takes only the name and drops
// the marks of all its users: "s" loses u2 and u3 at once, and "t" stays as the single mark left.
TEST(RemovedStreams, AMarkHoldsForItsUserUntilTheNameIsSetUpAgain) {
  RemovedStreams removed;
  removed.Mark("s", "u2");
  removed.Mark("s", "u3");
  removed.Mark("t", "u2");
  EXPECT_TRUE(removed.Contains("s", "u2"));
  EXPECT_FALSE(removed.Contains("s", "u4")) << "another user's frames under the name still count";
  removed.Forget("s");
  EXPECT_FALSE(removed.Contains("s", "u2"));
  EXPECT_FALSE(removed.Contains("s", "u3"));
  EXPECT_TRUE(removed.Contains("t", "u2"));
  EXPECT_EQ(removed.size(), 1u);
}

// Ten marks over the bound push out the ten oldest, s0 to s9, so s10 is the oldest one kept.
TEST(RemovedStreams, BeyondTheBoundTheOldestMarksGoFirst) {
  RemovedStreams removed;
  for (size_t i = 0; i < RemovedStreams::kMaxMarks + 10; ++i) removed.Mark("s" + std::to_string(i), "u");
  EXPECT_EQ(removed.size(), RemovedStreams::kMaxMarks);
  EXPECT_FALSE(removed.Contains("s9", "u"));
  EXPECT_TRUE(removed.Contains("s10", "u"));
}

// Forgetting "x" must also give up its old place in the order. After s1 to s(kMaxMarks - 1), the
// second "x" fills the bound exactly, and "newest" then pushes out s1. Had "x" kept its first
// place, it would have gone instead.
TEST(RemovedStreams, AMarkMadeAgainAfterASetUpCountsAsTheNewest) {
  RemovedStreams removed;
  removed.Mark("x", "u");
  removed.Forget("x");
  for (size_t i = 1; i < RemovedStreams::kMaxMarks; ++i) removed.Mark("s" + std::to_string(i), "u");
  removed.Mark("x", "u");
  removed.Mark("newest", "u");
  EXPECT_TRUE(removed.Contains("x", "u"));
  EXPECT_FALSE(removed.Contains("s1", "u"));
  EXPECT_EQ(removed.size(), RemovedStreams::kMaxMarks);
}

}  // namespace
}  // namespace zevo_interact_plugin
