// Small readers for value tests: the elements of a value as plain vectors.
#pragma once

#include <string>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace DataCache::test {

// The pointer fields of the host's 4-byte packed records, read by value: a
// reference to them (as EXPECT_EQ takes) may be misaligned.
inline void* DataOf(const AttributeValueDa& v) {
  return v.data;
}
inline IAttributeDa* AttributeOf(const ValueRequestDa& r) {
  return r.attribute;
}

template <class T>
std::vector<T> ElementsOf(const AttributeValue& v) {
  const T* p = v.Elements<T>();
  return p ? std::vector<T>(p, p + v.GetCount()) : std::vector<T>();
}

inline std::vector<std::u16string> TextsOf(const AttributeValue& v) {
  std::vector<std::u16string> texts;
  const auto* p = v.Elements<hx::dsc::WString>();
  for (int32_t i = 0; p && i < v.GetCount(); ++i) texts.emplace_back(p[i].View());
  return texts;
}

inline AttributeValue Doubles(std::vector<double> values) {
  AttributeValue v;
  v.SetArray(DT_DOUBLE, values.data(), static_cast<int32_t>(values.size()));
  return v;
}

inline AttributeValue Texts(const std::vector<std::u16string>& texts) {
  std::vector<hx::dsc::WString> strings;
  for (const auto& t : texts) strings.emplace_back(std::u16string_view(t));
  AttributeValue v;
  v.SetArray(DT_STRING, strings.data(), static_cast<int32_t>(strings.size()));
  return v;
}

}  // namespace DataCache::test
