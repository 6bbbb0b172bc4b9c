// JSON from the signalling server with a bound on its nesting: a value nested
// deeper than any frame of the protocol is refused before it is built, since
// dumping or walking such a value recurses once per level.
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace kelvo::classroom::signalling {

// The protocol's deepest frame, a join reply, nests three levels (its user
// contexts are Base64 texts, parsed on their own).
inline constexpr int maxNestingDepth = 32;

enum class JsonProblem { none, notJson, tooDeep };

// The value of `text`; a discarded value, with the reason in `problem`, for
// text that is not JSON or nests deeper than maxNestingDepth.
template<class Json>
Json parseBounded(const QByteArray& text, JsonProblem* problem = nullptr);

extern template nlohmann::json parseBounded<nlohmann::json>(const QByteArray&, JsonProblem*);
extern template nlohmann::ordered_json parseBounded<nlohmann::ordered_json>(const QByteArray&, JsonProblem*);

}  // namespace kelvo::classroom::signalling
