#pragma once
// A numeric field of a settings struct as a pair of plain functions, so a
// constexpr table of sliders can name the field it edits: reading widens the
// field to double, writing narrows the value to the field's own type.
#include <type_traits>

namespace memberfield {

template <class Member>
struct OwnerOf;
template <class Value, class Owner>
struct OwnerOf<Value Owner::*> {
  using type = Owner;
};
template <auto Field>
using Owner = typename OwnerOf<decltype(Field)>::type;

template <auto Field>
double read(const Owner<Field>& owner) {
  return static_cast<double>(owner.*Field);
}

template <auto Field>
void write(Owner<Field>& owner, double value) {
  using Stored = std::remove_reference_t<decltype(owner.*Field)>;
  owner.*Field = static_cast<Stored>(value);
}

}  // namespace memberfield
