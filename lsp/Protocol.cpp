/*
 * Checks the JSON that a client sends and converts between its line and character places and the
 * text's offsets. Document's conversions read their members through Member and Coordinate, which
 * throw a Failure on a bad value, so a handler can use the results without checks of its own.
 */
#include "lsp/Protocol.h"

#include <limits>

namespace Lsp {
namespace {

std::uint32_t Coordinate(const Json& position, const char* name) {
  const Json& value = Member(position, name);
  // The sign is tested only for a signed value: an unsigned one above the range of int64 would
  // read as negative.
  if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<std::int64_t>() < 0))
    throw Failure{invalidParams, std::string("a position's '") + name + "' must be a whole number, 0 or more"};
  std::uint64_t n = value.get<std::uint64_t>();
  // A larger number is cut to the greatest 32-bit one instead of wrapping round to a small line.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

Json Document::Position(std::size_t offset, Encoding encoding) const {
  Place p = text.PlaceOf(offset, encoding);
  return {{"line", p.line}, {"character", p.character}};
}

Json Document::Range(Span span, Encoding encoding) const {
  return {{"start", Position(span.start, encoding)}, {"end", Position(span.end, encoding)}};
}

std::size_t Document::Offset(const Json& position, Encoding encoding) const {
  return text.Offset({Coordinate(position, "line"), Coordinate(position, "character")}, encoding);
}

Span Document::Spanned(const Json& range, Encoding encoding) const {
  std::size_t start = Offset(Member(range, "start"), encoding);
  std::size_t end = Offset(Member(range, "end"), encoding);
  // A range given backwards is turned round, so start never exceeds end.
  return {std::min(start, end), std::max(start, end)};
}

const Json& Member(const Json& object, const char* name) {
  if (!object.is_object()) throw Failure{invalidParams, std::string("expected an object with '") + name + "'"};
  auto found = object.find(name);
  if (found == object.end()) throw Failure{invalidParams, std::string("'") + name + "' is missing"};
  return *found;
}

// The view points into the JSON value and is good only while that value lives unchanged.
std::string_view StringMember(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_string()) throw Failure{invalidParams, std::string("'") + name + "' must be a string"};
  return value.get_ref<const std::string&>();
}

std::string Serialised(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace Lsp
