#include "platform/core/mesh/attribute_file.h"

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
    writer.write(static_cast<Stored>(attribute.default_value()));
    std::vector<Stored> values(attribute.nb_elements());
    for (index_t element = 0; element < values.size(); ++element) {
        values[element] = static_cast<Stored>(attribute.value(element));
    }
    writer.write_array(values);
}

template <typename T>
void read_attribute(BinaryFileReader& reader, const std::string& name,
                    AttributeManager& attributes) {
    using Stored = typename ValueType<T>::Stored;
    const auto default_value =
        static_cast<T>(reader.read<Stored>("attribute default value"));
    const auto values = reader.read_array<Stored>("attribute values");
    if (values.size() != attributes.nb_elements()) {
        reader.fail("attribute \"" + name + "\": " + std::to_string(values.size()) +
                    " values for " + std::to_string(attributes.nb_elements()) +
                    " elements");
    }
    auto attribute =
        attributes.find_or_create_attribute<VariableAttribute, T>(name, default_value);
    for (index_t element = 0; element < values.size(); ++element) {
        attribute->set_value(element, static_cast<T>(values[element]));
    }
}

}  // namespace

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
    for (const auto& [name, attribute] : written) {
        visit_value_types([&](const auto& value_type) {
            using T = typename std::decay_t<decltype(value_type)>::type;
            const auto* typed =
                dynamic_cast<const VariableAttribute<T>*>(attribute.get());
            if (typed != nullptr) write_attribute(writer, name, value_type.tag, *typed);
            return typed != nullptr;
        });
    }
}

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
        if (!known)
            reader.fail("attribute \"" + name + "\": unknown value type \"" + tag + "\"");
    }
}

}  // namespace ostra
