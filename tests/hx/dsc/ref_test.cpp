// The one reference holder: which operations add, keep, hand over and give
// back a reference, counted on an object that logs its count.
#include <gtest/gtest.h>

#include <utility>

#include "hx/dsc/Ref.h"

namespace {

using hx::dsc::Ref;

// Only counts and does not destroy itself at zero. The objects can thus live on the stack, and a
// test can still read the count after the last reference is gone.
class Counted {
 public:
  explicit Counted(int references) : references(references) {}
  unsigned AddRef() { return static_cast<unsigned>(++references); }
  unsigned Release() { return static_cast<unsigned>(--references); }
  int references;
};

TEST(Ref, AdoptKeepsTheCallersReferenceAndShareAddsOne) {
  struct Case {
    const char* how;
    Ref<Counted> (*make)(Counted*);
    int whileHeld;
  };
  const Case cases[] = {
      {"constructor", [](Counted* o) { return Ref<Counted>(o); }, 1},
      {"Adopt", [](Counted* o) { return Ref<Counted>::Adopt(o); }, 1},
      {"Share", [](Counted* o) { return Ref<Counted>::Share(o); }, 2},
  };
  for (const Case& c : cases) {
    Counted object(1);
    {
      Ref<Counted> held = c.make(&object);
      EXPECT_EQ(c.whileHeld, object.references) << c.how;
      EXPECT_EQ(&object, held.get());
      EXPECT_EQ(&object, &*held);
      EXPECT_TRUE(held);
    }
    // The end of the scope gives back one reference: an adopted object goes from 1 to 0, a shared
    // one from 2 to 1.
    EXPECT_EQ(c.whileHeld - 1, object.references) << c.how << ": one given back";
  }
}

TEST(Ref, MovesHandOverWithoutCounting) {
  Counted a(1), b(1);
  Ref<Counted> first(&a);
  Ref<Counted> second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(1, a.references);
  Ref<Counted> third(&b);
  third = std::move(second);  // b's reference goes back, a's moves over
  EXPECT_EQ(0, b.references);
  EXPECT_EQ(1, a.references);
  EXPECT_EQ(&a, third.get());
  // A move that gave back its old reference first would drop a to 0 while third still points at
  // it.
  Ref<Counted>& self = third;
  third = std::move(self);
  EXPECT_EQ(1, a.references) << "a move onto itself keeps the reference";
  EXPECT_EQ(&a, third.get());
}

TEST(Ref, ResetAndReleaseEndTheHolding) {
  Counted a(1), b(1);
  Ref<Counted> held(&a);
  // reset adopts as the constructor does: a's reference is given back, and b stays at 1 because
  // none is added.
  held.reset(&b);
  EXPECT_EQ(0, a.references);
  EXPECT_EQ(1, b.references);
  // release gives up the pointer without counting, so the reset below finds nothing to give back.
  Counted* handed = held.release();
  EXPECT_EQ(&b, handed);
  EXPECT_FALSE(held);
  held.reset();
  EXPECT_EQ(1, b.references) << "a released reference belongs to the caller";
}

TEST(Ref, EmptyHoldsNothing) {
  Ref<Counted> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(nullptr, empty.get());
  // Sharing null must yield an empty holder without calling AddRef on it.
  EXPECT_FALSE(Ref<Counted>::Share(nullptr));
  empty.reset();  // nothing to give back
}

}  // namespace
