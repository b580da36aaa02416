// Reads the small markup of connection parameter strings and instance keys:
// a sequence of elements <name attributes>content</name>. Elements do not
// nest: everything between an element's '>' and its closing text is its
// content. Names are compared exactly, with regard to case.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

struct MarkupAttribute {
  hx::dsc::WString name;
  hx::dsc::WString value;
};

class MarkupReader {
 public:
  // With `trim`, contents are read without leading and trailing spaces and
  // Tabs. The reader keeps its own copy of the text.
  explicit MarkupReader(const hx::dsc::WString& text, bool trim = false);

  // Moves to the next complete element after the current one; false when
  // there is none (a '<' without '>' or without closing text ends the
  // search), and the reader then has no current element.
  bool NextElement();
  // Back to the start of the text, with no current element.
  void Rewind();

  // Of the current element; empty when there is none.
  hx::dsc::WString TagName() const;
  hx::dsc::WString Content() const;
  // The tag text after the name, without spaces, Tabs and '>' at its ends.
  hx::dsc::WString AttributeText() const;
  // The attribute text read as name=value pairs separated by white space; a
  // value in double or single quotes may hold white space. Quotes and
  // surrounding white space are not part of names and values; a name without
  // '=' has an empty value.
  std::vector<MarkupAttribute> Attributes() const;

  // Whether some element has the name; the search restarts at the beginning
  // and leaves the reader on the element found (or on none).
  bool HasElement(std::u16string_view name);
  // The content of the first element with the name; empty when there is none.
  hx::dsc::WString GetElement(std::u16string_view name);
  // The content of the first filename element with the entities &amp;,
  // &lt; and &gt; replaced, and whether its readonly attribute is exactly
  // "yes". Empty and false without such an element.
  void GetFileName(hx::dsc::WString& out, bool& readOnly);

 private:
  std::u16string_view Tag() const;
  std::u16string_view Name() const;
  std::u16string_view AttributeView() const;
  void ClearElement();

  hx::dsc::WString text_;
  uint32_t position_ = 0;
  uint32_t tagStart_ = 0;
  uint32_t tagLength_ = 0;
  uint32_t contentStart_ = 0;
  uint32_t contentLength_ = 0;
  bool trim_;
  bool hasElement_ = false;
};

}  // namespace rsx_1_0
