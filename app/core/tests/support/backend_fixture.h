// A test fixture with the fake education backend on loopback as the backend's
// base address, and helpers to settle futures and sign a user in.
#pragma once

#include "fake_backend.h"
#include "fake_clock.h"
#include "core/models/user_models.h"
#include "core/net/response_data.h"
#include "qt_test_env.h"

#include <QFuture>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <variant>

namespace kelvo::testing {

// How a future ended: its value, a ResponseData error, another error's text,
// or not at all (yet).
template<class T>
struct Outcome {
  std::optional<T> value;
  std::optional<ResponseData> error;
  std::optional<std::string> otherError;
  bool finished = false;
};

template<class T>
Outcome<T> outcomeOf(QFuture<T> future) {
  Outcome<T> outcome;
  if (!future.isFinished()) return outcome;
  outcome.finished = true;
  try {
    if constexpr (std::is_void_v<T>) {
      future.waitForFinished();
    } else {
      outcome.value = future.result();
    }
  } catch (const ResponseData& error) {
    outcome.error = error;
  } catch (const std::exception& error) {
    outcome.otherError = error.what();
  }
  return outcome;
}

template<>
struct Outcome<void> {
  std::optional<bool> value;
  std::optional<ResponseData> error;
  std::optional<std::string> otherError;
  bool finished = false;
};

Outcome<void> outcomeOf(QFuture<void> future);

class BackendTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Waits for the future (network I/O is real, time-outs follow the fake clock).
  template<class T>
  Outcome<T> settle(QFuture<T> future);
  // Stores the data set's account with the teacher identity "601" as signed in.
  UserInfo signIn();
  // The account of the data set as a model.
  static UserTarn account();

  FakeClockGuard time;
  std::unique_ptr<FakeBackend> backend;
};

bool waitForFuture(const std::function<bool()>& finished);

template<class T>
Outcome<T> BackendTest::settle(QFuture<T> future) {
  EXPECT_TRUE(waitForFuture([&] { return future.isFinished(); }));
  return outcomeOf(future);
}

}  // namespace kelvo::testing
