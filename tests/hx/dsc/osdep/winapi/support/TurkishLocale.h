// Switches the process to the Turkish locale for one test (where 'i' and 'I'
// are not case variants of each other) and back afterwards. Available() is
// false when the locale is not installed.
#pragma once

#include <clocale>
#include <string>

namespace hx::test {

class TurkishLocale {
 public:
  TurkishLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current ? current : "C";
    available_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;
  ~TurkishLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

  bool Available() const { return available_; }

 private:
  std::string saved_;
  bool available_ = false;
};

}  // namespace hx::test
