/*
 * Keeps the shared state of one sampling run behind a private Impl: the model wrapped as a
 * background model, a builder and a modifier made on it, a mutex, the metric and a released flag.
 * The accessors hand out references to these members. The calls that change the model (tagging,
 * cleaning, releasing) first check the flag and throw once release_model has run. The
 * updated-element queries check their index against the current mesh size and then ask the
 * modifier.
 */
#include "platform/remeshing/sampling_data.h"

#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

class SamplingData<BRep>::Impl {
public:
    Impl(BRep& model, const Metric<3>& metric)
        : model_(model), builder_(model), modifier_(model, builder_), metric_(metric) {}

    BackgroundBRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    std::mutex mutex_;
    const Metric<3>& metric_;
    // Set only by release_model and checked by tag_unique_vertices, clean_model and release_model
    // itself, so a second release throws.
    bool released_{false};

    void check_held(std::string_view caller) const {
        if (released_) {
            throw OpenOstraPlatformException(
                "Remeshing", absl::StrCat("[SamplingData::", std::string(caller),
                                          "] The model was released"));
        }
    }
};

SamplingData<BRep>::SamplingData(BRep& model, const Metric<3>& metric)
    : impl_(std::make_unique<Impl>(model, metric)) {}

SamplingData<BRep>::~SamplingData() = default;

BackgroundBRep& SamplingData<BRep>::model() {
    return impl_->model_;
}
const BackgroundBRep& SamplingData<BRep>::model() const {
    return impl_->model_;
}
BRepGeometricModifier& SamplingData<BRep>::modifier() {
    return impl_->modifier_;
}
const BRepGeometricModifier& SamplingData<BRep>::modifier() const {
    return impl_->modifier_;
}
BRepBuilder& SamplingData<BRep>::builder() {
    return impl_->builder_;
}
std::mutex& SamplingData<BRep>::mutex() {
    return impl_->mutex_;
}
const Metric<3>& SamplingData<BRep>::metric() const {
    return impl_->metric_;
}

// A read only: it does not check the released flag.
bool SamplingData<BRep>::is_vertex_tagged(index_t unique_vertex) const {
    return impl_->model_.is_macro_vertex(unique_vertex);
}

void SamplingData<BRep>::tag_unique_vertices(absl::Span<const index_t> unique_vertices) {
    impl_->check_held("tag_unique_vertices");
    impl_->model_.tag_macro_vertices(unique_vertices);
}

namespace {

void check_element(index_t element, index_t nb_elements, std::string_view caller) {
    // The count itself is out of range too: with 10 polygons, indices 0 to 9 pass and 10 throws.
    if (element >= nb_elements) {
        throw OpenOstraPlatformException(
            "Remeshing", absl::StrCat("[SamplingData::", std::string(caller),
                                      "] No element ", element));
    }
}

}  // namespace

std::vector<index_t> SamplingData<BRep>::updated_triangles(const Surface3D& surface,
                                                           index_t triangle) const {
    check_element(triangle, surface.mesh().nb_polygons(), "updated_triangles");
    return impl_->modifier_.updated_triangles(surface, triangle);
}

std::vector<index_t> SamplingData<BRep>::updated_tetrahedra(const Block3D& block,
                                                            index_t tetrahedron) const {
    check_element(tetrahedron, block.mesh().nb_polyhedra(), "updated_tetrahedra");
    return impl_->modifier_.updated_tetrahedra(block, tetrahedron);
}

BRepGeometricModifier::CleanMappings SamplingData<BRep>::clean_model() {
    impl_->check_held("clean_model");
    auto mappings = impl_->modifier_.clean();
    // The tags are kept per unique vertex, so they follow the renumbering this clean produced;
    // without it they would stay on the old indices.
    impl_->model_.renumber_macro_vertices(mappings.unique_vertices);
    return mappings;
}

void SamplingData<BRep>::release_model() {
    impl_->check_held("release_model");
    impl_->released_ = true;
}

}  // namespace ostra
