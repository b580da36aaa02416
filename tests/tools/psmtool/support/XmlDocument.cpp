/*
 * Reads XML text into a tree of elements by recursive descent over one string and one offset that
 * all the parsing methods advance. ParseXml makes a parser for a single call; Document deals with
 * what stands around the root, Element calls itself for each child, and Chars resolves entities in
 * text and attribute values alike. Fail throws with the current offset, so a returned tree means
 * the whole input was consumed.
 */
#include "tools/psmtool/support/XmlDocument.h"

#include <cstdint>

namespace psmtool::test {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The cast
// matters where char is signed and such bytes are negative.
bool NameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool NameChar(char c) {
  return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Each continuation byte carries six bits: U+00B0 gives 0xC0 | 2 and 0x80 | 0x30, that is C2 B0.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  std::unique_ptr<XmlElement> Document() {
    // The declaration is recognised at offset 0 alone. After white space it would reach Element
    // and fail there, as '?' cannot start a name.
    if (s_.compare(0, 5, "<?xml") == 0) {
      const size_t end = s_.find("?>");
      if (end == std::string::npos) Fail("unterminated declaration");
      i_ = end + 2;
    }
    SkipMisc();
    if (i_ >= s_.size() || s_[i_] != '<') Fail("no root element");
    auto root = Element();
    SkipMisc();
    if (i_ != s_.size()) Fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw XmlError(what + " at offset " + std::to_string(i_));
  }

  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }

  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (s_.compare(i_, 4, "<!--") == 0) {
        const size_t end = s_.find("-->", i_ + 4);
        if (end == std::string::npos) Fail("unterminated comment");
        i_ = end + 3;
      } else {
        return;
      }
    }
  }

  std::string Name() {
    if (i_ >= s_.size() || !NameStart(s_[i_])) Fail("name expected");
    const size_t start = i_;
    while (i_ < s_.size() && NameChar(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

  // Character data up to `stop`, entities resolved.
  std::string Chars(char stop) {
    std::string out;
    while (i_ < s_.size() && s_[i_] != stop) {
      const char c = s_[i_];
      // In element content '<' is the stop character and ends the loop first, so this check fires
      // for attribute values.
      if (c == '<') Fail("'<' in character data");
      if (c == '&') {
        const size_t end = s_.find(';', i_);
        if (end == std::string::npos) Fail("unterminated entity");
        const std::string entity = s_.substr(i_ + 1, end - i_ - 1);
        if (entity == "amp")
          out += '&';
        else if (entity == "lt")
          out += '<';
        else if (entity == "gt")
          out += '>';
        else if (entity == "quot")
          out += '"';
        else if (entity == "apos")
          out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
          // &#176; is read in base 10 and &#xB0; in base 16, both giving the same character.
          const bool hex = entity[1] == 'x';
          AppendUtf8(out, static_cast<uint32_t>(
                              std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10)));
        } else {
          Fail("unknown entity &" + entity + ";");
        }
        // Moves past the entity without scanning its result again, so &amp;lt; yields the text
        // &lt; and not '<'.
        i_ = end + 1;
        continue;
      }
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
        Fail("control character");
      out += c;
      ++i_;
    }
    return out;
  }

  std::unique_ptr<XmlElement> Element() {
    ++i_;  // '<'
    auto e = std::make_unique<XmlElement>();
    e->name = Name();
    for (;;) {
      // The offset before the white space shows below whether there was any: a="1"b="2" is
      // refused, while '>' may follow a value directly.
      const size_t before = i_;
      SkipSpace();
      if (i_ >= s_.size()) Fail("unterminated tag");
      if (s_.compare(i_, 2, "/>") == 0) {
        i_ += 2;
        return e;
      }
      if (s_[i_] == '>') {
        ++i_;
        break;
      }
      if (i_ == before) Fail("space expected between attributes");
      const std::string key = Name();
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != '=') Fail("'=' expected");
      ++i_;
      SkipSpace();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) Fail("quoted value expected");
      const char quote = s_[i_++];
      std::string value = Chars(quote);
      if (i_ >= s_.size()) Fail("unterminated attribute value");
      ++i_;
      // emplace keeps the first value and reports false for a key already present.
      if (!e->attributes.emplace(key, value).second) Fail("repeated attribute " + key);
    }
    // Content.
    for (;;) {
      // Text around children is joined: x<b/>y gives the text xy, and where the child stood is not
      // kept.
      e->text += Chars('<');
      if (i_ >= s_.size()) Fail("element " + e->name + " not closed");
      // End tags and comments also begin with '<', so both are tested before a child is assumed.
      if (s_.compare(i_, 2, "</") == 0) {
        i_ += 2;
        if (Name() != e->name) Fail("crossed end tag for " + e->name);
        SkipSpace();
        if (i_ >= s_.size() || s_[i_] != '>') Fail("'>' expected");
        ++i_;
        return e;
      }
      if (s_.compare(i_, 4, "<!--") == 0) {
        const size_t end = s_.find("-->", i_ + 4);
        if (end == std::string::npos) Fail("unterminated comment");
        i_ = end + 3;
        continue;
      }
      e->children.push_back(Element());
    }
  }

  // Refers to the caller's text, which must outlive the parser.
  const std::string& s_;
  size_t i_ = 0;
};

// Adds an element before going into its children, which gives document order.
void Collect(const XmlElement& e, const std::string& name, std::vector<const XmlElement*>& out) {
  if (e.name == name) out.push_back(&e);
  for (const auto& c : e.children) Collect(*c, name, out);
}

}  // namespace

std::vector<const XmlElement*> XmlElement::All(const std::string& elementName) const {
  std::vector<const XmlElement*> out;
  Collect(*this, elementName, out);
  return out;
}

// A missing attribute and an empty one both give an empty string.
std::string XmlElement::Attribute(const std::string& key) const {
  const auto it = attributes.find(key);
  return it == attributes.end() ? std::string() : it->second;
}

std::unique_ptr<XmlElement> ParseXml(const std::string& text) {
  return Parser(text).Document();
}

}  // namespace psmtool::test
