#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <absl/types/span.h>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

class AttributeManager;

template <index_t D>
class Point;
template <index_t D>
class Vector;

// Value types whose values combine linearly (points and vectors).
template <typename T>
inline constexpr bool is_point_v = false;
template <index_t D>
inline constexpr bool is_point_v<Point<D>> = true;
template <index_t D>
inline constexpr bool is_point_v<Vector<D>> = true;

// A named array of values, one per element of a mesh (vertex, polygon,
// polyhedron, edge or facet), type-erased so an AttributeManager can resize,
// compact and copy every attribute alike. Attributes are shared: callers may
// keep a std::shared_ptr to one after its manager has dropped it.
class OPENOSTRA_API AttributeBase {
public:
    AttributeBase() = default;
    AttributeBase(const AttributeBase&) = delete;
    AttributeBase& operator=(const AttributeBase&) = delete;
    virtual ~AttributeBase();

    virtual index_t nb_elements() const = 0;
    // Compiler name of the value type, for error messages.
    virtual std::string value_type_name() const = 0;

protected:
    friend class AttributeManager;

    // New elements take the default value.
    virtual void resize(index_t nb_elements) = 0;
    // Value of element i moves to old_to_new[i]; NO_ID drops it. Slots of the
    // new array that nothing maps to take the default value.
    virtual void remap(const std::vector<index_t>& old_to_new, index_t new_nb_elements) = 0;
    virtual std::shared_ptr<AttributeBase> clone() const = 0;
    // Sets the element's value to the weighted sum of the sources' values
    // when values can be combined; by default leaves it as it is.
    virtual void interpolate(index_t /*element*/, absl::Span<const index_t> /*sources*/,
                             absl::Span<const double> /*weights*/) {}
};

// One value of type T per element, with a default for new elements.
// Reads never lock; writes to distinct elements may run on several threads at
// once (bool values are stored as bytes, not as packed bits, to allow that).
template <typename T>
class OPENOSTRA_API VariableAttribute final : public AttributeBase {
    using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
    using Read = std::conditional_t<std::is_same_v<T, bool>, bool, const T&>;

public:
    VariableAttribute(T default_value, index_t nb_elements)
        : default_value_(std::move(default_value)),
          values_(nb_elements, static_cast<Stored>(default_value_)) {}

    Read value(index_t element) const { return static_cast<Read>(values_[element]); }
    void set_value(index_t element, T value) { values_[element] = static_cast<Stored>(std::move(value)); }
    // Calls modifier(T&) on the value of `element`.
    template <typename Modifier>
    void modify_value(index_t element, Modifier&& modifier) {
        if constexpr (std::is_same_v<T, bool>) {
            bool value = values_[element] != 0;
            modifier(value);
            values_[element] = value;
        } else {
            modifier(values_[element]);
        }
    }
    const T& default_value() const { return default_value_; }

    index_t nb_elements() const override { return static_cast<index_t>(values_.size()); }
    std::string value_type_name() const override { return typeid(T).name(); }

protected:
    void resize(index_t nb_elements) override {
        values_.resize(nb_elements, static_cast<Stored>(default_value_));
    }
    void remap(const std::vector<index_t>& old_to_new, index_t new_nb_elements) override {
        std::vector<Stored> remapped(new_nb_elements, static_cast<Stored>(default_value_));
        for (index_t element = 0; element < old_to_new.size(); ++element) {
            if (old_to_new[element] != NO_ID) {
                remapped[old_to_new[element]] = std::move(values_[element]);
            }
        }
        values_ = std::move(remapped);
    }
    void interpolate(index_t element, absl::Span<const index_t> sources,
                     absl::Span<const double> weights) override {
        if constexpr (std::is_floating_point_v<T> || is_point_v<T>) {
            T sum{};
            for (std::size_t s = 0; s < sources.size(); ++s) {
                sum = sum + values_[sources[s]] * weights[s];
            }
            values_[element] = sum;
        }
    }
    std::shared_ptr<AttributeBase> clone() const override {
        auto copy = std::make_shared<VariableAttribute>(default_value_, 0);
        copy->values_ = values_;
        return copy;
    }

private:
    T default_value_;
    std::vector<Stored> values_;
};

}  // namespace ostra
