// The markup reader of connection parameter strings and instance keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/MarkupReader.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;

// Copies the text out of the reader's WString into an owning std::u16string, which compares
// directly with u"" literals and which PrintToString can show.
std::u16string Str(const WString& text) {
  return std::u16string(text.View());
}

// One element as the reader reported it, copied so that it stays valid when the reader moves on.
// The defaulted comparison covers all three members, and EXPECT_EQ on whole vectors relies on it.
struct Element {
  std::u16string name;
  std::u16string content;
  std::u16string attributeText;
  bool operator==(const Element&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Element.
// Without it a failed comparison would show the raw bytes of the structure instead of its texts.
void PrintTo(const Element& e, std::ostream* os) {
  *os << "{" << testing::PrintToString(e.name) << ", " << testing::PrintToString(e.content) << ", "
      << testing::PrintToString(e.attributeText) << "}";
}

// Walks a text from start to end and returns its elements in order. It also checks the state at
// the end on each call, so every test that uses it covers that too. These checks are not fatal,
// and the elements are returned even if one fails.
std::vector<Element> AllElements(const char16_t* text, bool trim) {
  MarkupReader reader(text, trim);
  std::vector<Element> elements;
  // The first call moves to the first element, so the three getters are read only after a call
  // that returned true.
  while (reader.NextElement()) {
    elements.push_back({Str(reader.TagName()), Str(reader.Content()), Str(reader.AttributeText())});
  }
  // The reader stays at the end and has no current element.
  EXPECT_FALSE(reader.NextElement());
  EXPECT_EQ(Str(reader.TagName()), u"");
  EXPECT_EQ(Str(reader.Content()), u"");
  return elements;
}

TEST(MarkupReader, WalksTheElements) {
  struct Case {
    const char16_t* text;
    std::vector<Element> expected;
  };
  // In "<a>1</a><b>2<c>3</c>" the walk reports a, finds no "</b>" for b and stops there, so c is
  // not reported although it is complete. Names compare with their case: "<A>1</a>" has no closing
  // text for A and gives nothing.
  const Case cases[] = {
      {u"", {}},
      {u"/data/plain.psm", {}},
      {u"<a>1</a><b x='y'>2</b>", {{u"a", u"1", u""}, {u"b", u"2", u"x='y'"}}},
      {u"junk<a>1</a> junk <b>2</b>junk", {{u"a", u"1", u""}, {u"b", u"2", u""}}},
      {u"<a></a>", {{u"a", u"", u""}}},
      // No nesting: the content runs to the first closing text of the name.
      {u"<a><b>x</b></a><c>y</c>", {{u"a", u"<b>x</b>", u""}, {u"c", u"y", u""}}},
      {u"<a>1</a>2</a>", {{u"a", u"1", u""}}},
      // The name ends at a space, Tab, line feed or carriage return.
      {u"<a k=v>c</a>", {{u"a", u"c", u"k=v"}}},
      {u"<a\tk=v>c</a>", {{u"a", u"c", u"k=v"}}},
      {u"<a\nk=v>c</a>", {{u"a", u"c", u"\nk=v"}}},
      {u"<a\rk=v>c</a>", {{u"a", u"c", u"\rk=v"}}},
      // Spaces, Tabs and '>' are not part of the attribute text's ends.
      {u"<a  \t k=v  w=x \t>c</a>", {{u"a", u"c", u"k=v  w=x"}}},
      // Incomplete elements end the search, even with complete ones after.
      {u"<a>1", {}},
      {u"<a", {}},
      {u"<a>1</b>", {}},
      {u"<A>1</a>", {}},
      {u"<a>1</a><b>2<c>3</c>", {{u"a", u"1", u""}}},
      {u"<filename>/x.psm</filename", {}},
      // The '>' of a tag is looked for after its '<'.
      {u"x>y<c>d</c>", {{u"c", u"d", u""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllElements(c.text, false), c.expected)
        << testing::PrintToString(std::u16string(c.text));
  }
}

TEST(MarkupReader, TrimsSpacesAndTabsOfContentsOnlyWhenAsked) {
  struct Case {
    const char16_t* text;
    const char16_t* untrimmed;
    const char16_t* trimmed;
  };
  // Trimming stops at the first character that is neither a space nor a Tab. In "\n\t" the Tab at
  // the end goes and the line feed stays, while "\r\n x \r\n" keeps even its inner spaces because
  // line ends stand outside them.
  const Case cases[] = {
      {u"<a> \t /x y.psm \t </a>", u" \t /x y.psm \t ", u"/x y.psm"},
      {u"<a>   </a>", u"   ", u""},
      // Line ends are kept.
      {u"<a>\r\n x \r\n</a>", u"\r\n x \r\n", u"\r\n x \r\n"},
      {u"<a>\n\t</a>", u"\n\t", u"\n"},
  };
  for (const Case& c : cases) {
    const std::u16string label(c.text);
    std::vector<Element> plain = AllElements(c.text, false);
    std::vector<Element> trimmed = AllElements(c.text, true);
    // Fatal checks, because the lines below index element 0 of both vectors.
    ASSERT_EQ(plain.size(), 1u) << testing::PrintToString(label);
    ASSERT_EQ(trimmed.size(), 1u) << testing::PrintToString(label);
    EXPECT_EQ(plain[0].content, c.untrimmed) << testing::PrintToString(label);
    EXPECT_EQ(trimmed[0].content, c.trimmed) << testing::PrintToString(label);
  }
}

TEST(MarkupReader, ReadsAttributePairs) {
  struct Case {
    // Only the opening tag. The loop adds the closing one.
    const char16_t* tag;
    std::vector<std::pair<std::u16string, std::u16string>> expected;
  };
  // An unquoted value ends at a space, Tab or line end, while quotes of either kind keep the
  // spaces and Tabs inside. The ends are still trimmed, so a=" padded " gives "padded". A name
  // without '=' gets an empty value, and a value whose closing quote is absent runs to the end of
  // the attribute text.
  const Case cases[] = {
      {u"<e>", {}},
      {u"<e readonly=\"yes\">", {{u"readonly", u"yes"}}},
      {u"<e readonly='yes'>", {{u"readonly", u"yes"}}},
      {u"<e readonly=yes>", {{u"readonly", u"yes"}}},
      {u"<e readonly = yes>", {{u"readonly", u"yes"}}},
      {u"<e readonly =\t'yes'>", {{u"readonly", u"yes"}}},
      {u"<e a=\"x y\" b='p\tq' c=1>", {{u"a", u"x y"}, {u"b", u"p\tq"}, {u"c", u"1"}}},
      {u"<e a=1\r\nb=2\tc=3>", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}}},
      {u"<e a=\" padded \">", {{u"a", u"padded"}}},
      {u"<e \"a\"='1'>", {{u"a", u"1"}}},
      {u"<e flag other=2>", {{u"flag", u""}, {u"other", u"2"}}},
      {u"<e a='unterminated>", {{u"a", u"unterminated"}}},
      {u"<e a=>", {{u"a", u""}}},
  };
  for (const Case& c : cases) {
    std::u16string text(c.tag);
    // Without a closing tag the element would be incomplete and NextElement would return false, so
    // no attributes could be read.
    text += u"</e>";
    MarkupReader reader(WString(text.c_str()));
    ASSERT_TRUE(reader.NextElement()) << testing::PrintToString(text);
    // A vector and not a map, so that the order of the attributes is compared as well.
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    for (const MarkupAttribute& a : reader.Attributes())
      pairs.emplace_back(Str(a.name), Str(a.value));
    EXPECT_EQ(pairs, c.expected) << testing::PrintToString(text);
  }
}

TEST(MarkupReader, FindsElementsByExactName) {
  MarkupReader reader(u"<Model>m1</Model><model> m2 </model><x></x><model>m3</model>", true);
  EXPECT_TRUE(reader.HasElement(u"model"));
  // HasElement leaves the reader on the element it found, so Content gives its text. The result is
  // "m2" and not " m2 " because the reader was built with trimming on.
  EXPECT_EQ(Str(reader.Content()), u"m2");
  EXPECT_EQ(Str(reader.GetElement(u"model")), u"m2");  // the first of that name
  EXPECT_EQ(Str(reader.GetElement(u"Model")), u"m1");
  // GetElement returns an empty text both for an empty element and for an absent one. HasElement
  // is what tells the two apart: true for x here, false for names that differ in case or length.
  EXPECT_TRUE(reader.HasElement(u"x"));
  EXPECT_EQ(Str(reader.GetElement(u"x")), u"");
  EXPECT_FALSE(reader.HasElement(u"MODEL"));
  EXPECT_FALSE(reader.HasElement(u"mode"));
  EXPECT_EQ(Str(reader.GetElement(u"absent")), u"");
  // Each search starts again at the beginning.
  EXPECT_EQ(Str(reader.GetElement(u"Model")), u"m1");
  reader.Rewind();
  ASSERT_TRUE(reader.NextElement());
  EXPECT_EQ(Str(reader.TagName()), u"Model");
}

TEST(MarkupReader, ReadsTheFileNameWithEntitiesAndReadOnly) {
  struct Case {
    const char16_t* text;
    const char16_t* fileName;
    bool readOnly;
  };
  // In "&amp;lt;" the "&amp;" becomes '&', and that '&' is not read again together with the "lt;"
  // behind it, so the result is "&lt;" and not "<". For the flag, both the attribute name readonly
  // and its value yes must match exactly, case included.
  const Case cases[] = {
      {u"<filename>/data/a&amp;b.psm</filename>", u"/data/a&b.psm", false},
      {u"<filename>&lt;x&gt;</filename>", u"<x>", false},
      // Each entity is replaced once, from left to right.
      {u"<filename>&amp;lt;</filename>", u"&lt;", false},
      {u"<filename>&amp;amp;&amp;gt;</filename>", u"&amp;&gt;", false},
      {u"<filename>&&amp;;</filename>", u"&&;", false},
      {u"<filename>a&b &lt &quot;</filename>", u"a&b &lt &quot;", false},
      {u"<filename>  /x.psm \t</filename>", u"/x.psm", false},
      {u"<filename readonly=\"yes\">/x.psm</filename>", u"/x.psm", true},
      {u"<filename readonly='yes'>/x.psm</filename>", u"/x.psm", true},
      {u"<filename readonly = yes>/x.psm</filename>", u"/x.psm", true},
      {u"<filename\treadonly=\"yes\" other='1'>/x.psm</filename>", u"/x.psm", true},
      {u"<filename readonly=\"YES\">/x.psm</filename>", u"/x.psm", false},
      {u"<filename readonly=\"Yes\">/x.psm</filename>", u"/x.psm", false},
      {u"<filename readonly=\"no\">/x.psm</filename>", u"/x.psm", false},
      {u"<filename readonly=\"yes please\">/x.psm</filename>", u"/x.psm", false},
      {u"<filename ReadOnly=\"yes\">/x.psm</filename>", u"/x.psm", false},
      {u"<filename readonly=\"yes\"></filename>", u"", true},
      {u"<Filename readonly=\"yes\">/x.psm</Filename>", u"", false},
      {u"<other>/y</other><filename>/x.psm</filename><filename>/z</filename>", u"/x.psm", false},
      {u"/plain/path.psm", u"", false},
  };
  for (const Case& c : cases) {
    MarkupReader reader(c.text, true);
    // Both outputs start with values that differ from the expected ones, so a GetFileName that
    // left either of them unset would fail. A text without a filename element must therefore clear
    // the name and set the flag to false.
    WString fileName(u"previous");
    bool readOnly = !c.readOnly;
    reader.GetFileName(fileName, readOnly);
    const std::u16string label(c.text);
    EXPECT_EQ(Str(fileName), c.fileName) << testing::PrintToString(label);
    EXPECT_EQ(readOnly, c.readOnly) << testing::PrintToString(label);
  }
}

}  // namespace
}  // namespace rsx_1_0
