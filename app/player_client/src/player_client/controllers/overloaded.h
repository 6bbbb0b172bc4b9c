// A visitor made of lambdas, one per alternative of a variant.
#pragma once

namespace kelvo::player_client {

template<class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelt out for compilers without deduction for aggregates.
template<class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace kelvo::player_client
