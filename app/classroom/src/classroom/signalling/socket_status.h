// The state of the signalling connection.
#pragma once

#include "classroom/models/enum_text.h"

namespace kelvo::classroom {

enum class SocketStatus { closed, connecting, connectSuccess, connectFailed };
template<>
struct EnumNames<SocketStatus> {
  static constexpr std::string_view type = "SocketStatus";
  // Keep these names in the order of the enumerators, and the array size equal to their number,
  // when a state is added.
  static constexpr std::array<std::string_view, 4> values{"closed", "connecting", "connectSuccess", "connectFailed"};
};

}  // namespace kelvo::classroom
