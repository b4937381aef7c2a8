/*
 * Keeps a manager's attributes by name in a mutex-guarded map, and passes every change to the
 * elements (resize, deletion, permutation, interpolation, copy) on to each attribute. Lookups hand
 * out shared_ptrs to the stored objects. Errors go through one helper that throws
 * OpenOstraPlatformException tagged "Basic". delete_elements and permute turn their input into an
 * old-to-new map and pass it through remap, which holds the lock.
 */
#include "platform/core/basic/attribute_manager.h"

#include <string>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

// Builds messages such as `[AttributeManager::find_attribute] No attribute named "x"`.
[[noreturn]] void throw_error(std::string_view caller, const std::string& message) {
    throw OpenOstraPlatformException(
        "Basic", "[AttributeManager::" + std::string{caller} + "] " + message);
}

}  // namespace

AttributeManager::~AttributeManager() = default;

// The lookup and the creation share one lock, so two threads asking for the same new name get the
// same object. Checking the value type is left to the caller.
std::shared_ptr<AttributeBase> AttributeManager::find_or_register(std::string_view name,
                                                                  const Factory& make) {
    std::lock_guard lock{mutex_};
    if (const auto found = attributes_.find(name); found != attributes_.end()) {
        return found->second;
    }
    // The factory sizes the new attribute to the current element count.
    auto created = make(nb_elements_);
    attributes_.emplace(std::string{name}, created);
    return created;
}

std::shared_ptr<AttributeBase> AttributeManager::find(std::string_view name) const {
    std::lock_guard lock{mutex_};
    const auto found = attributes_.find(name);
    if (found == attributes_.end()) {
        throw_error("find_attribute", "No attribute named \"" + std::string{name} + "\"");
    }
    return found->second;
}

void AttributeManager::throw_type_clash(std::string_view name, std::string_view caller,
                                        const AttributeBase& found) {
    throw_error(caller, "Attribute \"" + std::string{name} +
                            "\" already exists with another type (value type " +
                            found.value_type_name() + ")");
}

// Unlike find, an absent name gives null instead of throwing.
std::shared_ptr<AttributeBase> AttributeManager::find_attribute_base(std::string_view name) const {
    std::lock_guard lock{mutex_};
    const auto found = attributes_.find(name);
    return found == attributes_.end() ? nullptr : found->second;
}

void AttributeManager::register_attribute(std::string_view name,
                                          std::shared_ptr<AttributeBase> attribute) {
    std::lock_guard lock{mutex_};
    // A duplicate name is rejected before the resize, so neither the existing attribute nor the
    // passed one is changed.
    if (attributes_.find(name) != attributes_.end()) {
        throw_error("register_attribute",
                    "An attribute named \"" + std::string{name} + "\" already exists");
    }
    // Grows or shrinks the attribute to this manager's element count.
    attribute->resize(nb_elements_);
    attributes_.emplace(std::string{name}, std::move(attribute));
}

bool AttributeManager::attribute_exists(std::string_view name) const {
    std::lock_guard lock{mutex_};
    return attributes_.find(name) != attributes_.end();
}

void AttributeManager::delete_attribute(std::string_view name) {
    std::lock_guard lock{mutex_};
    if (const auto found = attributes_.find(name); found != attributes_.end()) {
        attributes_.erase(found);
    }
}

std::vector<std::string> AttributeManager::attribute_names() const {
    std::lock_guard lock{mutex_};
    std::vector<std::string> names;
    names.reserve(attributes_.size());
    // A std::map iterates in key order, which makes the names sorted.
    for (const auto& [name, attribute] : attributes_) names.push_back(name);
    return names;
}

void AttributeManager::resize(index_t nb_elements) {
    std::lock_guard lock{mutex_};
    for (auto& [name, attribute] : attributes_) attribute->resize(nb_elements);
    nb_elements_ = nb_elements;
}

void AttributeManager::delete_elements(const std::vector<bool>& to_delete) {
    // There must be exactly one flag per element.
    if (to_delete.size() != nb_elements_) {
        throw_error("delete_elements", "Expected " + std::to_string(nb_elements_) +
                                           " flags, got " + std::to_string(to_delete.size()));
    }
    std::vector<index_t> old_to_new(to_delete.size(), NO_ID);
    index_t nb_kept = 0;
    // Kept elements are numbered in order. For example, flags {false,true,false} give old_to_new
    // {0,NO_ID,1} and nb_kept 2.
    for (index_t element = 0; element < to_delete.size(); ++element) {
        if (!to_delete[element]) old_to_new[element] = nb_kept++;
    }
    remap(old_to_new, nb_kept);
}

void AttributeManager::permute(const std::vector<index_t>& old_to_new) {
    std::vector<bool> reached(nb_elements_, false);
    bool is_permutation = old_to_new.size() == nb_elements_;
    // Every target must be in range and reached once; since the sizes match, all slots are then
    // covered. For example, {2,0,1} passes, while {0,0,1} fails at the second entry.
    for (index_t element = 0; is_permutation && element < old_to_new.size(); ++element) {
        const auto target = old_to_new[element];
        is_permutation = target < nb_elements_ && !reached[target];
        if (is_permutation) reached[target] = true;
    }
    if (!is_permutation) {
        throw_error("permute", "The mapping is not a permutation of the " +
                                   std::to_string(nb_elements_) + " elements");
    }
    remap(old_to_new, nb_elements_);
}

void AttributeManager::remap(const std::vector<index_t>& old_to_new, index_t new_nb_elements) {
    std::lock_guard lock{mutex_};
    // Each attribute is remapped before the count changes, under the same lock.
    for (auto& [name, attribute] : attributes_) attribute->remap(old_to_new, new_nb_elements);
    nb_elements_ = new_nb_elements;
}

void AttributeManager::interpolate(index_t element, absl::Span<const index_t> sources,
                                   absl::Span<const double> weights) {
    std::lock_guard lock{mutex_};
    // Each attribute decides for itself; those whose values cannot be combined leave the element
    // unchanged.
    for (auto& [name, attribute] : attributes_) attribute->interpolate(element, sources, weights);
}

void AttributeManager::copy(const AttributeManager& from) {
    // Copying onto itself returns early: locking the same mutex twice in scoped_lock would not be
    // allowed, and clearing first would lose the attributes. scoped_lock takes both mutexes
    // without a fixed order between them.
    if (&from == this) return;
    std::scoped_lock lock{mutex_, from.mutex_};
    attributes_.clear();
    for (const auto& [name, attribute] : from.attributes_) {
        // Each attribute is cloned, so this manager shares no attribute objects with `from`.
        attributes_.emplace(name, attribute->clone());
    }
    nb_elements_ = from.nb_elements_;
}

}  // namespace ostra
