#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/types/span.h>

#include "platform/core/basic/attribute.h"
#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// The named attributes of one kind of mesh element (vertices, polygons, ...).
// The owner calls resize / delete_elements / permute whenever its elements
// change, and every attribute follows. Looking up, creating and deleting
// attributes take a mutex, so several threads may find or create attributes
// at once; reading and writing attribute values never locks.
class OPENOSTRA_API AttributeManager {
public:
    AttributeManager() = default;
    AttributeManager(const AttributeManager&) = delete;
    AttributeManager& operator=(const AttributeManager&) = delete;
    ~AttributeManager();

    // The attribute called `name`, created with `default_value` for every
    // element if absent. Throws OpenOstraException when `name` is taken by an
    // attribute of another kind or value type.
    template <template <typename> class Attribute, typename T>
    std::shared_ptr<Attribute<T>> find_or_create_attribute(std::string_view name, T default_value) {
        auto attribute = find_or_register(name, [&default_value](index_t nb_elements) {
            return std::make_shared<Attribute<T>>(std::move(default_value), nb_elements);
        });
        return typed<Attribute<T>>(name, std::move(attribute), "find_or_create_attribute");
    }

    // Throws OpenOstraException when there is no attribute `name`, or when it
    // has another kind or value type.
    template <template <typename> class Attribute, typename T>
    std::shared_ptr<Attribute<T>> find_attribute(std::string_view name) const {
        return typed<Attribute<T>>(name, find(name), "find_attribute");
    }

    // The attribute called `name` whatever its kind and value type, or null
    // when there is none (for code that handles several value types).
    std::shared_ptr<AttributeBase> find_attribute_base(std::string_view name) const;
    // Adds an attribute object made elsewhere: a custom AttributeBase subclass
    // (one that must react to compactions itself), or an attribute taken from
    // another manager whose elements are these, in the same order. It is
    // resized to this manager's elements. Throws OpenOstraException when the
    // name is taken.
    void register_attribute(std::string_view name, std::shared_ptr<AttributeBase> attribute);

    bool attribute_exists(std::string_view name) const;
    // Drops the manager's hold on the attribute (callers keeping it still can
    // read it, but it no longer follows the elements). No effect when absent.
    void delete_attribute(std::string_view name);
    // Sorted by name.
    std::vector<std::string> attribute_names() const;

    index_t nb_elements() const { return nb_elements_; }

    // For the owner of the elements. New elements take each attribute's
    // default value.
    void resize(index_t nb_elements);
    // Removes the flagged elements, keeping the order of the others.
    // Throws OpenOstraException when the flags are not one per element.
    void delete_elements(const std::vector<bool>& to_delete);
    // Element i moves to old_to_new[i]. Throws OpenOstraException when
    // old_to_new is not a permutation of the elements.
    void permute(const std::vector<index_t>& old_to_new);
    // Element i moves to old_to_new[i] (NO_ID removes it) in an array of
    // new_nb_elements; several elements may not share a target.
    void remap(const std::vector<index_t>& old_to_new, index_t new_nb_elements);
    // Replaces every attribute by a deep copy of the attributes of `from`.
    void copy(const AttributeManager& from);
    // Gives `element` the weighted sum of the values of `sources` in every
    // attribute whose values can be combined (floating-point numbers, points,
    // vectors); the others keep their value. For an element created inside
    // others, e.g. a vertex splitting an edge.
    void interpolate(index_t element, absl::Span<const index_t> sources,
                     absl::Span<const double> weights);

private:
    using Factory = std::function<std::shared_ptr<AttributeBase>(index_t)>;

    std::shared_ptr<AttributeBase> find_or_register(std::string_view name, const Factory& make);
    // Throws when absent.
    std::shared_ptr<AttributeBase> find(std::string_view name) const;
    [[noreturn]] static void throw_type_clash(std::string_view name, std::string_view caller,
                                              const AttributeBase& found);

    template <typename Typed>
    static std::shared_ptr<Typed> typed(std::string_view name, std::shared_ptr<AttributeBase> attribute,
                                        std::string_view caller) {
        auto result = std::dynamic_pointer_cast<Typed>(attribute);
        if (!result) throw_type_clash(name, caller, *attribute);
        return result;
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<AttributeBase>, std::less<>> attributes_;
    index_t nb_elements_{0};
};

}  // namespace ostra
