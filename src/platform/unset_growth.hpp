#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quirelle {

// An allocator whose vectors leave the elements they grow by unset (default-initialised), as
// arrays of plain values do, instead of zeroing them: a layout makes room for a word's glyphs
// and then writes each one, and clearing that room first cost as much as filling it.
// Elements made with a value are made as usual.
template <typename T>
class UnsetGrowth : public std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T> || std::is_trivially_copyable_v<T>);

  public:
    template <typename U>
    struct rebind {
        using other = UnsetGrowth<U>;
    };

    UnsetGrowth() = default;
    template <typename U>
    explicit UnsetGrowth(const UnsetGrowth<U>&) noexcept {}

    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A vector of plain values that grows without setting what it grows by.
template <typename T>
using UnsetGrowthVector = std::vector<T, UnsetGrowth<T>>;

}  // namespace quirelle
