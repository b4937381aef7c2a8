/*
 * Holds, per model surface and block, fixed slots indexed by the element model's polygons or
 * polyhedra, in which combining records the model triangles or tetrahedra covering each element.
 * Alongside the slots it keeps the element-to-model unique vertex mapping, a builder and a cutter
 * that edit the model. The public class only forwards to Impl. clean() is the one call that moves
 * indices: it runs the cutter's clean, releases the cutter, and renumbers every recorded quad,
 * hexahedron and mapping entry through the returned mappings. Slots whose triangles or corners
 * vanished are emptied.
 */
#include "brep/combining/brep_combining_data.h"

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/model/component_mesh_conversion.h"
#include "platform/modification/brep_cutter.h"

namespace ostra::internal {
namespace {

// Sized once at construction and never resized; an empty optional means nothing is recorded for
// that element.
template <typename Record>
using Slots = absl::FixedArray<std::optional<Record>>;

}  // namespace

class BRepCombiningData::Impl {
public:
    // Members initialise in declaration order, so builder_ exists before the cutter that is given
    // it.
    Impl(BRep& model, const ExtractedElements& elements)
        : elements_(elements),
          model_(model),
          builder_(std::make_unique<BRepBuilder>(model)),
          cutter_(std::make_unique<BRepCutter>(model, *builder_)) {
        quads_.reserve(model.nb_surfaces());
        for (const auto& surface : model.surfaces()) {
            // One slot per polygon of the element counterpart; in_to_out throws for a surface with
            // none.
            quads_.try_emplace(surface.id(), nb_element_polygons(surface));
        }
        hexes_.reserve(model.nb_blocks());
        for (const auto& block : model.blocks()) {
            hexes_.try_emplace(block.id(), nb_element_polyhedra(block));
        }
    }

    // Records go first, then the cutter before the builder it was made with.
    ~Impl() {
        hexes_.clear();
        quads_.clear();
        cutter_.reset();
        builder_.reset();
    }

    index_t nb_element_polygons(const Surface3D& surface) const {
        const auto& element_id =
            elements_.component_mapping.mapping("Surface").in_to_out(surface.id());
        return elements_.brep.surface(element_id).mesh().nb_polygons();
    }

    index_t nb_element_polyhedra(const Block3D& block) const {
        const auto& element_id =
            elements_.component_mapping.mapping("Block").in_to_out(block.id());
        return elements_.brep.block(element_id).mesh().nb_polyhedra();
    }

    void convert_to_hybrid_storage() {
        for (const auto& surface : model_.surfaces()) {
            convert_surface_mesh(model_, *builder_, surface,
                                 PolygonalSurface<3>::type_name_static());
        }
        for (const auto& block : model_.blocks()) {
            convert_block_mesh(model_, *builder_, block,
                               HybridSolid<3>::type_name_static());
        }
    }

    BRepGeometricModifier::CleanMappings clean() {
        // The cutter is released at once: modifier() has nothing to return after clean().
        auto mappings = cutter_->clean();
        cutter_.reset();
        for (auto& [surface_id, slots] : quads_) {
            const auto found = mappings.surface_polygons.find(surface_id);
            // Surfaces the clean did not renumber keep their recorded indices.
            if (found == mappings.surface_polygons.end()) continue;
            const absl::Span<const index_t> old_to_new{found->second};
            const absl::Span<const index_t> vertices{
                mappings.mesh_vertices.at(surface_id)};
            for (auto& slot : slots) {
                if (slot) renumber(*slot, old_to_new, vertices, slot);
            }
        }
        renumber_mapping(mappings.unique_vertices);
        // Hexahedra record only corners, so their vertices alone are renumbered; blocks without a
        // vertex mapping keep theirs.
        for (auto& [block_id, slots] : hexes_) {
            const auto found = mappings.mesh_vertices.find(block_id);
            if (found == mappings.mesh_vertices.end()) continue;
            for (auto& slot : slots) {
                if (slot) renumber_vertices(slot->vertices, found->second, slot);
            }
        }
        return mappings;
    }

    const ExtractedElements& elements_;
    BijectiveMapping<index_t, index_t> unique_vertices_mapping_;
    BRep& model_;
    std::unique_ptr<BRepBuilder> builder_;
    std::unique_ptr<BRepCutter> cutter_;
    absl::flat_hash_map<uuid, Slots<Quad>> quads_;
    absl::flat_hash_map<uuid, Slots<Hex>> hexes_;

private:
    // Collapses remove only vertices that stand for no element vertex.
    void renumber_mapping(absl::Span<const index_t> old_to_new) {
        BijectiveMapping<index_t, index_t> renumbered;
        for (const auto& [element_vertex, model_vertex] :
             unique_vertices_mapping_.in_map()) {
            // Indexed by the model unique vertex: an entry (5, 12) with old_to_new[12] = 9 becomes
            // (5, 9).
            renumbered.map(element_vertex, old_to_new[model_vertex]);
        }
        unique_vertices_mapping_ = std::move(renumbered);
    }

    // Empties the slot when one of the quad's triangles or corners was
    // removed.
    static void renumber(Quad& quad, absl::Span<const index_t> old_to_new,
                         absl::Span<const index_t> vertices, std::optional<Quad>& slot) {
        bool removed = false;
        // Records a removal instead of stopping, so every index is renumbered before the slot is
        // judged.
        const auto image = [&](index_t polygon) {
            const auto new_polygon = old_to_new.at(polygon);
            removed |= new_polygon == NO_ID;
            return new_polygon;
        };
        // Only the polygon of each edge changes; its local edge index is kept.
        for (auto& edge : quad.edges) edge.polygon = image(edge.polygon);
        for (auto& polygon : quad.polygons) polygon = image(polygon);
        if (removed) {
            slot.reset();
            return;
        }
        // Corners are renumbered only when every triangle survived.
        renumber_vertices(quad.vertices, vertices, slot);
    }

    // Empties the slot when one of the corners was removed.
    template <typename Record, std::size_t N>
    static void renumber_vertices(std::array<index_t, N>& corners,
                                  absl::Span<const index_t> old_to_new,
                                  std::optional<Record>& slot) {
        // Stops at the first removed corner; the slot is then empty, so the remaining corners no
        // longer matter.
        for (auto& corner : corners) {
            corner = old_to_new.at(corner);
            if (corner == NO_ID) {
                slot.reset();
                return;
            }
        }
    }
};

BRepCombiningData::BRepCombiningData(BRep& model, const ExtractedElements& elements)
    : impl_(std::make_unique<Impl>(model, elements)) {}

BRepCombiningData::~BRepCombiningData() = default;

const BRep& BRepCombiningData::model() const {
    return impl_->model_;
}

BRepBuilder& BRepCombiningData::builder() {
    return *impl_->builder_;
}

BRepCutter& BRepCombiningData::modifier() {
    return *impl_->cutter_;
}

BijectiveMapping<index_t, index_t>& BRepCombiningData::unique_vertices_mapping() {
    return impl_->unique_vertices_mapping_;
}

const ExtractedElements& BRepCombiningData::elements() const {
    return impl_->elements_;
}

void BRepCombiningData::register_quad(const Surface3D& surface, index_t index,
                                      Quad quad) {
    // The map lookup throws for an unknown surface; `index` goes unchecked into the slots.
    impl_->quads_.at(surface.id())[index] = std::move(quad);
}

void BRepCombiningData::unregister_quad(const Surface3D& surface, index_t index) {
    impl_->quads_.at(surface.id())[index].reset();
}

index_t BRepCombiningData::nb_quads(const Surface3D& surface) const {
    // Read again from the element model; it matches the slot count for every surface present at
    // construction.
    return impl_->nb_element_polygons(surface);
}

const std::optional<BRepCombiningData::Quad>& BRepCombiningData::quad(
    const Surface3D& surface, index_t index) const {
    return impl_->quads_.at(surface.id()).at(index);
}

void BRepCombiningData::register_hex(const Block3D& block, index_t index, Hex hex) {
    // The record is copied into the slot, replacing any earlier one.
    impl_->hexes_.at(block.id())[index] = hex;
}

void BRepCombiningData::unregister_hex(const Block3D& block, index_t index) {
    impl_->hexes_.at(block.id())[index].reset();
}

index_t BRepCombiningData::nb_hexes(const Block3D& block) const {
    return impl_->nb_element_polyhedra(block);
}

const std::optional<BRepCombiningData::Hex>& BRepCombiningData::hex(const Block3D& block,
                                                                    index_t index) const {
    return impl_->hexes_.at(block.id()).at(index);
}

void BRepCombiningData::convert_to_hybrid_storage() {
    impl_->convert_to_hybrid_storage();
}

BRepGeometricModifier::CleanMappings BRepCombiningData::clean() {
    // Forwards to Impl::clean, which also invalidates modifier().
    return impl_->clean();
}

}  // namespace ostra::internal
