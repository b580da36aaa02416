/*
 * Scans a text for flat elements and remembers the current one only as offsets into the reader's
 * own copy, from which names, contents and attributes are cut on request. NextElement advances
 * position_ past each closing text. The searches by name rewind first, so calling one inside a
 * NextElement loop moves that loop's position as well.
 */
#include "format/MarkupReader.h"

#include <cstddef>
#include <string>

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;

constexpr std::u16string_view kNameEnds = u" >\t\n\r";
constexpr std::u16string_view kContentBlanks = u" \t";
constexpr std::u16string_view kAttributeTextBlanks = u" \t>";
constexpr std::u16string_view kSeparators = u" \t\r\n";
// What is stripped from both ends of an attribute name or value.
constexpr std::u16string_view kAttributeStrip = u" \t\r\n\"'";

bool IsOneOf(char16_t unit, std::u16string_view set) {
  return set.find(unit) != std::u16string_view::npos;
}

std::u16string_view Strip(std::u16string_view text, std::u16string_view set) {
  const size_t first = text.find_first_not_of(set);
  // Text made up of stripped units alone has no first position, and the length below could not be
  // computed from it.
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

WString ToWString(std::u16string_view text) {
  return WString(text);
}

// One scan from left to right: what an entity turns into is not looked at
// again, so "&amp;lt;" reads as "&lt;".
WString DecodeEntities(std::u16string_view text) {
  struct Entity {
    std::u16string_view name;
    char16_t unit;
  };
  static constexpr Entity kEntities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
  std::u16string decoded;
  decoded.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == u'&') {
      for (const Entity& entity : kEntities) {
        if (text.substr(i, entity.name.size()) == entity.name) {
          decoded.push_back(entity.unit);
          i += entity.name.size();
          replaced = true;
          break;
        }
      }
    }
    // An ampersand that starts none of the three entities is copied as it stands: "a&lt;b&x"
    // becomes "a<b&x".
    if (!replaced) decoded.push_back(text[i++]);
  }
  return ToWString(decoded);
}

}  // namespace

MarkupReader::MarkupReader(const WString& text, bool trim) : text_(text), trim_(trim) {}

void MarkupReader::ClearElement() {
  hasElement_ = false;
  tagStart_ = tagLength_ = contentStart_ = contentLength_ = 0;
}

void MarkupReader::Rewind() {
  position_ = 0;
  ClearElement();
}

bool MarkupReader::NextElement() {
  const std::u16string_view text = text_.View();
  ClearElement();
  // Parking the position at the end makes every further call fail as well, until Rewind.
  const auto fail = [&] {
    position_ = static_cast<uint32_t>(text.size());
    return false;
  };
  const size_t open = text.find(u'<', position_);
  if (open == std::u16string_view::npos) return fail();
  const size_t tagStart = open + 1;
  const size_t tagEnd = text.find(u'>', tagStart);
  if (tagEnd == std::u16string_view::npos) return fail();
  const std::u16string_view tag = text.substr(tagStart, tagEnd - tagStart);
  const std::u16string_view name = tag.substr(0, tag.find_first_of(kNameEnds));

  // The closing text carries the name without attributes. In <a x="1">b</a> the tag starts at 1
  // with length 7, the content is the one unit at 9, and the next search starts at 14.
  std::u16string closing = u"</";
  closing.append(name);
  closing.push_back(u'>');
  const size_t contentStart = tagEnd + 1;
  const size_t close = text.find(closing, contentStart);
  if (close == std::u16string_view::npos) return fail();

  size_t first = contentStart;
  size_t last = close;
  if (trim_) {
    while (first < last && IsOneOf(text[first], kContentBlanks)) ++first;
    while (last > first && IsOneOf(text[last - 1], kContentBlanks)) --last;
  }
  tagStart_ = static_cast<uint32_t>(tagStart);
  tagLength_ = static_cast<uint32_t>(tag.size());
  contentStart_ = static_cast<uint32_t>(first);
  contentLength_ = static_cast<uint32_t>(last - first);
  position_ = static_cast<uint32_t>(close + closing.size());
  hasElement_ = true;
  return true;
}

std::u16string_view MarkupReader::Tag() const {
  if (!hasElement_) return {};
  return text_.View().substr(tagStart_, tagLength_);
}

std::u16string_view MarkupReader::Name() const {
  // When the name fills the whole tag, the search gives npos and substr takes everything.
  // NextElement cuts the name the same way, so both must use the same set of ends.
  const std::u16string_view tag = Tag();
  return tag.substr(0, tag.find_first_of(kNameEnds));
}

WString MarkupReader::TagName() const {
  return ToWString(Name());
}

WString MarkupReader::Content() const {
  if (!hasElement_) return WString();
  return ToWString(text_.View().substr(contentStart_, contentLength_));
}

std::u16string_view MarkupReader::AttributeView() const {
  // The name is a prefix of the tag, so this cut stays in range; without a current element both
  // are empty.
  return Strip(Tag().substr(Name().size()), kAttributeTextBlanks);
}

WString MarkupReader::AttributeText() const {
  return ToWString(AttributeView());
}

std::vector<MarkupAttribute> MarkupReader::Attributes() const {
  const std::u16string_view text = AttributeView();
  std::vector<MarkupAttribute> attributes;
  const size_t n = text.size();
  size_t i = 0;
  const auto skipSeparators = [&] {
    while (i < n && IsOneOf(text[i], kSeparators)) ++i;
  };
  // Each pass consumes at least one unit, a name or an '=', so the loop ends. The text readonly =
  // "yes" x gives readonly with yes, then x with an empty value.
  while (true) {
    skipSeparators();
    if (i == n) break;
    const size_t nameStart = i;
    while (i < n && text[i] != u'=' && !IsOneOf(text[i], kSeparators)) ++i;
    const std::u16string_view name = text.substr(nameStart, i - nameStart);
    // Blanks are skipped before and after '=', so a name and its value may stand apart.
    skipSeparators();
    std::u16string_view value;
    if (i < n && text[i] == u'=') {
      ++i;
      skipSeparators();
      if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
        const char16_t quote = text[i++];
        size_t end = text.find(quote, i);
        // An unclosed quote lets the value run to the end of the attribute text.
        if (end == std::u16string_view::npos) end = n;
        value = text.substr(i, end - i);
        i = end < n ? end + 1 : n;
      } else {
        const size_t valueStart = i;
        while (i < n && !IsOneOf(text[i], kSeparators)) ++i;
        value = text.substr(valueStart, i - valueStart);
      }
    }
    // Stripping also removes blanks just inside the quotes, so " yes " in quotes is read as yes.
    attributes.push_back(
        {ToWString(Strip(name, kAttributeStrip)), ToWString(Strip(value, kAttributeStrip))});
  }
  return attributes;
}

bool MarkupReader::HasElement(std::u16string_view name) {
  Rewind();
  while (NextElement()) {
    if (Name() == name) return true;
  }
  return false;
}

WString MarkupReader::GetElement(std::u16string_view name) {
  return HasElement(name) ? Content() : WString();
}

void MarkupReader::GetFileName(WString& out, bool& readOnly) {
  out.clear();
  readOnly = false;
  // The search leaves the reader on the element found, which the content offsets and Attributes
  // below rely on.
  if (!HasElement(u"filename")) return;
  out = DecodeEntities(text_.View().substr(contentStart_, contentLength_));
  for (const MarkupAttribute& attribute : Attributes()) {
    if (attribute.name.View() == u"readonly") {
      readOnly = attribute.value.View() == u"yes";
      // The first readonly attribute decides; later ones are not looked at.
      break;
    }
  }
}

}  // namespace rsx_1_0
