// Ordering, equality and the debug form of channel values.
#include "toolkit/encodable_value.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace toolkit {
namespace {

// NaN (which a peer can send inside a map key) sorts after every number so that
// map ordering stays a strict weak order.
bool DoubleLess(double a, double b) {
  // A number is less than NaN, NaN is not less than a number, and two NaNs are equivalent. With
  // plain `<`, NaN would look equivalent to every number, and a sorted map could lose entries.
  if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
  return a < b;
}

// Written out per alternative: the standard comparisons of a variant that holds
// containers of itself would recurse through their constraints at compile time.
template <typename T>
bool Less(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return false;
  } else if constexpr (std::is_same_v<T, double>) {
    return DoubleLess(a, b);
  } else if constexpr (std::is_same_v<T, std::vector<double>>) {
    // Needs the same comparison as a single double, because these vectors can hold NaN too.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), DoubleLess);
  } else if constexpr (std::is_same_v<T, EncodableList>) {
    // Recurses through operator<, so nested lists and maps are ordered by the same rules. A list
    // that is a prefix of another comes first: [1, 2] sorts before [1, 2, 0].
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const EncodableValue& x, const EncodableValue& y) { return x < y; });
  } else if constexpr (std::is_same_v<T, EncodableMap>) {
    // Entries are compared by key and then by value. The second test with the sides swapped
    // establishes that the keys are equivalent before the values decide.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      if (x.first < y.first) return true;
      if (y.first < x.first) return false;
      return x.second < y.second;
    });
  } else {
    return a < b;
  }
}

// Exact equality, which differs from the ordering on NaN: a double NaN is unequal to itself here,
// although Less treats two NaNs as equivalent.
template <typename T>
bool Equal(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return true;
  } else if constexpr (std::is_same_v<T, EncodableList>) {
    // The form of std::equal with both end iterators returns false for different lengths, so no
    // separate size check is needed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const EncodableValue& x, const EncodableValue& y) { return x == y; });
  } else if constexpr (std::is_same_v<T, EncodableMap>) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
  } else {
    return a == b;
  }
}

template <typename T>
void WriteList(std::ostream& out, const std::vector<T>& items) {
  out << '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out << ", ";
    // A uint8_t streamed directly would print as a character; the cast prints its number.
    if constexpr (std::is_same_v<T, uint8_t>) {
      out << static_cast<int>(items[i]);
    } else {
      out << items[i];
    }
  }
  out << ']';
}

}  // namespace

// Integers are encoded by magnitude, so the same field may arrive as int32 in one message and
// int64 in the next; this accepts both. Other types, including bool and double, give nullopt.
std::optional<int64_t> EncodableValue::LongValue() const {
  if (const auto* v = GetIf<int32_t>()) return *v;
  if (const auto* v = GetIf<int64_t>()) return *v;
  return std::nullopt;
}

bool operator==(const EncodableValue& a, const EncodableValue& b) {
  // Values of different types are unequal, even an int32 1 and an int64 1. The check also
  // guarantees that std::get below finds the alternative it asks for.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return Equal(x, std::get<T>(b.variant()));
      },
      a.variant());
}

bool operator<(const EncodableValue& a, const EncodableValue& b) {
  // Type decides before value, which gives mixed keys in one map a consistent order. An int32 and
  // an int64 are therefore ordered by their alternatives, whatever numbers they hold.
  if (a.index() != b.index()) return a.index() < b.index();
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return Less(x, std::get<T>(b.variant()));
      },
      a.variant());
}

// Writes a JSON-like form meant for reading: a map with a list and a null prints as {"a": [1, 2],
// "b": null}. Nested values come back through this operator.
std::ostream& operator<<(std::ostream& out, const EncodableValue& value) {
  std::visit(
      [&out](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          // Must precede the arithmetic branch, since bool is an arithmetic type and would print
          // as 1 or 0.
          out << (x ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::string>) {
          out << std::quoted(x);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out << '{';
          bool first = true;
          for (const auto& [key, item] : x) {
            if (!first) out << ", ";
            first = false;
            out << key << ": " << item;
          }
          out << '}';
        } else if constexpr (std::is_arithmetic_v<T>) {
          out << x;
        } else {
          WriteList(out, x);
        }
      },
      value.variant());
  return out;
}

std::string ToDebugString(const EncodableValue& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace toolkit
