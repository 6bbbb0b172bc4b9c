// The base of the lesson pages' end-to-end tests: the fake backend, the real
// player plug-in on a toolkit host with its channels and textures installed
// for the pages, and the window a test shows its page in.
#pragma once

#include "backend_fixture.h"
#include "toolkit_qt/host.h"
#include "core/views/navigator.h"

#include <memory>

namespace kelvo::testing {

class PlayerHostTest : public BackendTest {
protected:
  void SetUp() override;
  // Closes the window first, so that its players are gone before the host.
  void TearDown() override;

  std::unique_ptr<toolkit::app::Host> host;
  std::unique_ptr<Navigator> window;
};

}  // namespace kelvo::testing
