/*
 * Writes the VariableAttribute objects of an AttributeManager to a binary stream and reads them
 * back. A compile-time tuple pairs each supported C++ type with its tag, and visit_value_types
 * walks it in order. Writing finds an attribute's type by dynamic_cast, and reading finds it by
 * matching the stored tag; both then dispatch to the templated write_attribute or read_attribute.
 * Reading requires one value per element of the manager and refuses non-finite real values,
 * reporting the byte offset of the first one.
 */
#include "platform/core/mesh/attribute_file.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/core/geometry/frame.h"
#include "platform/core/geometry/vector.h"

namespace ostra {
namespace {

template <typename T>
struct ValueType {
    using type = T;
    // bool values are stored as bytes, one per element.
    using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
    // Compared exactly against the tag read from the file.
    std::string_view tag;
};

// The tags are part of the file format: never change one.
constexpr std::tuple<ValueType<bool>, ValueType<int>, ValueType<unsigned int>,
                     ValueType<float>, ValueType<double>, ValueType<Point<2>>,
                     ValueType<Point<3>>, ValueType<Vector<2>>, ValueType<Vector<3>>,
                     ValueType<Frame<3>>>
    VALUE_TYPES{{"bool"},   {"int32"},  {"uint32"},  {"float32"}, {"float64"},
                {"point2"}, {"point3"}, {"vector2"}, {"vector3"}, {"frame3"}};

// Calls visitor(value_type) on every value type, stopping at the first call
// that returns true; returns whether one did.
template <typename Visitor>
bool visit_value_types(Visitor&& visitor) {
    // The || fold short-circuits, so types after the first match are never visited, and tuple
    // order decides which type is tried first.
    return std::apply(
        [&](const auto&... value_types) { return (visitor(value_types) || ...); },
        VALUE_TYPES);
}

template <typename T>
void write_attribute(BinaryFileWriter& writer, std::string_view name,
                     std::string_view tag, const VariableAttribute<T>& attribute) {
    using Stored = typename ValueType<T>::Stored;
    writer.write_string(name);
    writer.write_string(tag);
    // The default comes before the values, which is the order read_attribute expects.
    writer.write(static_cast<Stored>(attribute.default_value()));
    // The values are first gathered into a Stored vector so that bool attributes go out as one
    // byte per element in a single array.
    std::vector<Stored> values(attribute.nb_elements());
    for (index_t element = 0; element < values.size(); ++element) {
        values[element] = static_cast<Stored>(attribute.value(element));
    }
    writer.write_array(values);
}

// Constrained, so that vectors take the point overload, not this one.
template <typename T>
requires std::is_arithmetic_v<T>
bool is_finite(T value) {
    // Integer types cannot hold NaN or infinity, so only floating-point values are tested.
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value);
    } else {
        return true;
    }
}
template <index_t D>
bool is_finite(const Point<D>& point) {
    return std::all_of(point.values().begin(), point.values().end(),
                       [](double value) { return std::isfinite(value); });
}
template <index_t D>
bool is_finite(const Frame<D>& frame) {
    // A frame is finite only when each of its D directions is finite.
    for (local_index_t k = 0; k < D; ++k) {
        if (!is_finite(frame.direction(k))) return false;
    }
    return true;
}

// Points, frames and other real values feed the geometric computations: a NaN
// or an infinity read here would surface far away as a crash or a wrong
// result, so it is refused where it is in the file.
template <typename T>
void check_finite(BinaryFileReader& reader, const std::string& name, const T& value,
                  std::uint64_t offset, std::string_view what) {
    if (is_finite(value)) return;
    // fail_at points the error at the value's own byte offset, not at the reader's current
    // position.
    reader.fail_at(offset,
                   "attribute \"" + name + "\": " + std::string{what} + " is not finite");
}

template <typename T>
void read_attribute(BinaryFileReader& reader, const std::string& name,
                    AttributeManager& attributes) {
    using Stored = typename ValueType<T>::Stored;
    // The position is taken before the read, so an error points at the default's first byte.
    const auto default_offset = reader.position();
    const auto default_value =
        static_cast<T>(reader.read<Stored>("attribute default value"));
    check_finite(reader, name, default_value, default_offset, "the default value");
    const auto values = reader.read_array<Stored>("attribute values");
    // The count is checked before the attribute is found or created, so a mismatch leaves this
    // name untouched in the manager; attributes read earlier stay.
    if (values.size() != attributes.nb_elements()) {
        reader.fail("attribute \"" + name + "\": " + std::to_string(values.size()) +
                    " values for " + std::to_string(attributes.nb_elements()) +
                    " elements");
    }
    // After read_array, the element bytes are the last values.size() * sizeof(Stored) bytes read.
    // For example, if the position is 1000 after reading 10 doubles, the base is 920 and element 3
    // starts at 944.
    const auto values_offset = reader.position() - values.size() * sizeof(Stored);
    for (std::size_t element = 0; element < values.size(); ++element) {
        check_finite(reader, name, values[element],
                     values_offset + element * sizeof(Stored),
                     "the value of element " + std::to_string(element));
    }
    auto attribute =
        attributes.find_or_create_attribute<VariableAttribute, T>(name, default_value);
    for (index_t element = 0; element < values.size(); ++element) {
        attribute->set_value(element, static_cast<T>(values[element]));
    }
}

}  // namespace

// Works in two passes: the first keeps only the attributes of a listed type, so the count written
// up front matches the entries that follow.
void write_attributes(BinaryFileWriter& writer, const AttributeManager& attributes) {
    struct Written {
        std::string name;
        std::shared_ptr<AttributeBase> attribute;
    };
    std::vector<Written> written;
    for (auto& name : attributes.attribute_names()) {
        auto attribute = attributes.find_attribute_base(name);
        const bool serialisable = visit_value_types([&](const auto& value_type) {
            using T = typename std::decay_t<decltype(value_type)>::type;
            return dynamic_cast<const VariableAttribute<T>*>(attribute.get()) != nullptr;
        });
        if (serialisable) written.push_back({std::move(name), std::move(attribute)});
    }
    writer.write(static_cast<std::uint32_t>(written.size()));
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& entry : written) {
        // The second dispatch repeats the cast to get both the typed attribute and its tag.
        visit_value_types([&](const auto& value_type) {
            using T = typename std::decay_t<decltype(value_type)>::type;
            const auto* typed =
                dynamic_cast<const VariableAttribute<T>*>(entry.attribute.get());
            if (typed != nullptr)
                write_attribute(writer, entry.name, value_type.tag, *typed);
            return typed != nullptr;
        });
    }
}

// For each attribute, reads the name and tag, then lets the tag pick the value type that reads the
// rest.
void read_attributes(BinaryFileReader& reader, AttributeManager& attributes) {
    const auto nb_attributes = reader.read<std::uint32_t>("attribute count");
    for (std::uint32_t i = 0; i < nb_attributes; ++i) {
        const auto name = reader.read_string("attribute name");
        const auto tag = reader.read_string("attribute value type");
        const bool known = visit_value_types([&](const auto& value_type) {
            using T = typename std::decay_t<decltype(value_type)>::type;
            if (value_type.tag != tag) return false;
            read_attribute<T>(reader, name, attributes);
            return true;
        });
        // An unknown tag ends reading with an error, since the byte size of its values cannot be
        // known.
        if (!known)
            reader.fail("attribute \"" + name + "\": unknown value type \"" + tag + "\"");
    }
}

}  // namespace ostra
