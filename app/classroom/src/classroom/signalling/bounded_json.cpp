/*
 * Parses in two passes: a SAX pass that only counts open containers, then the building parse,
 * which runs only on text the first pass accepted. Both read the same bytes, so the second meets
 * no nesting that the first has not measured.
 */
#include "classroom/signalling/bounded_json.h"

#include <string>

namespace kelvo::classroom::signalling {

namespace {

// Reads the text once without building anything and stops at the first
// container that opens beyond the bound.
class DepthProbe {
public:
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(nlohmann::json::number_integer_t) { return true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return open(); }
  bool key(std::string&) { return true; }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

  bool tooDeep = false;

private:
  bool open() {
    // Counts before comparing: with a bound of 32 the 32nd nested container passes, and the 33rd
    // returns false, which ends sax_parse at once.
    if (++_depth <= maxNestingDepth) return true;
    tooDeep = true;
    return false;
  }
  bool close() {
    --_depth;
    return true;
  }

  int _depth = 0;
};

}  // namespace

template<class Json>
Json parseBounded(const QByteArray& text, JsonProblem* problem) {
  DepthProbe probe;
  const bool readable = nlohmann::json::sax_parse(text.constBegin(), text.constEnd(), &probe);
  // Both failures make sax_parse return false; only the probe's flag tells them apart.
  if (problem) *problem = readable ? JsonProblem::none : probe.tooDeep ? JsonProblem::tooDeep : JsonProblem::notJson;
  if (!readable) return Json(Json::value_t::discarded);
  return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// The template's body is in this source file, so each Json type in use needs its instantiation
// here and its extern declaration in the header.
template nlohmann::json parseBounded<nlohmann::json>(const QByteArray&, JsonProblem*);
template nlohmann::ordered_json parseBounded<nlohmann::ordered_json>(const QByteArray&, JsonProblem*);

}  // namespace kelvo::classroom::signalling
