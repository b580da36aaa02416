// A small, strict XML reader for checking the tool's SVG output: it refuses
// anything that is not well-formed (unbalanced or crossed tags, unquoted or
// repeated attributes, stray '<' or '&', unknown entities, text outside the
// root) and gives the element tree to look into.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace psmtool::test {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // entities resolved
  std::string text;                               // character data directly inside
  std::vector<std::unique_ptr<XmlElement>> children;

  // Every element below this one (and itself) with that name, in document order.
  std::vector<const XmlElement*> All(const std::string& elementName) const;
  std::string Attribute(const std::string& key) const;
};

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The root element. Throws XmlError with the offset of the fault.
std::unique_ptr<XmlElement> ParseXml(const std::string& text);

}  // namespace psmtool::test
