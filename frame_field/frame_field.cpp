/*
 * Builds the tetrahedral solid a frame field lives on from a model's blocks. Blocks are checked,
 * tetrahedra next to corners, lines and surfaces are split, and all blocks are merged into one
 * solid over the model's unique vertices, with one frame per solid vertex. Each solid tetrahedron
 * remembers its block and its index in that block's mesh. Frames are set from outside and rescaled
 * in parallel: normalized, or scaled by a metric or its inverse. Refinement modifies the passed
 * model in place.
 */
#include "frame_field/frame_field.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
namespace {

void check_blocks(const BRep& brep) {
    // Both checks run before refinement, so a non-tetrahedral or empty block fails before the
    // model is modified.
    for (const auto& block : brep.blocks()) {
        if (block.mesh().type_name() != TetrahedralSolid<3>::type_name_static()) {
            throw OstraHybridFrameFieldException{
                nullptr, 0,
                "[FrameField] Only Blocks with TetrahedralSolid3D are supported"};
        }
        if (block.mesh().nb_polyhedra() == 0) {
            throw OstraHybridFrameFieldException{
                nullptr, 0, "[FrameField] Only meshed Blocks are supported"};
        }
    }
}

// Splits next to the model's features, one split at most per tetrahedron:
// the first threshold reached in vertex order decides (two corner vertices,
// three line vertices, four surface vertices; corner before line before
// surface at the same vertex).
class FeatureRefinement {
public:
    FeatureRefinement(BRep& brep, BRepBuilder& builder)
        : brep_(brep), modifier_(brep, builder) {}

    void run() {
        for (const auto& block : brep_.blocks()) refine(block);
        modifier_.clean();
    }

private:
    // Passes over the tetrahedra present when each pass starts, then over
    // those the pass created, until a pass creates none.
    void refine(const Block3D& block) {
        // [begin, end) is the range a pass visits: first every tetrahedron present at the start,
        // then only those the previous pass created; with 100 at the start, a first pass creating
        // tetrahedra 100 to 117 leads to a second pass over exactly those 18.
        index_t begin = 0;
        index_t end = block.mesh().nb_polyhedra();
        while (begin < end) {
            // Recomputed each pass, so the vertices added by the previous pass's splits are in
            // range and have their kinds.
            const auto kinds = vertex_kinds(block);
            for (index_t t = begin; t < end; ++t) {
                // A tetrahedron that is no longer active is not refined again.
                if (modifier_.is_tetrahedron_active(block, t)) refine(block, t, kinds);
            }
            begin = end;
            end = block.mesh().nb_polyhedra();
        }
    }

    enum VertexKind : std::uint8_t { on_corner = 1, on_line = 2, on_surface = 4 };

    // Which features each vertex of the block lies on, looked up once per
    // pass rather than for each of its tetrahedra: a split only adds
    // vertices, so those of the tetrahedra a pass visits keep their kinds.
    std::vector<std::uint8_t> vertex_kinds(const Block3D& block) const {
        const auto& mesh = block.mesh();
        std::vector<std::uint8_t> kinds(mesh.nb_vertices(), 0);
        detail::for_each_index(mesh.nb_vertices(), [&](index_t vertex) {
            const auto unique = brep_.unique_vertex({block.component_id(), vertex});
            std::uint8_t kind = 0;
            for (const auto& [type, flag] :
                 {std::pair{ComponentType::corner(), on_corner},
                  std::pair{ComponentType::line(), on_line},
                  std::pair{ComponentType::surface(), on_surface}}) {
                // A vertex may carry several flags; a corner vertex that is also on a line counts
                // toward both tallies in refine.
                if (brep_.has_component_mesh_vertices(unique, type)) kind |= flag;
            }
            kinds[vertex] = kind;
        });
        return kinds;
    }

    void refine(const Block3D& block, index_t tetrahedron,
                const std::vector<std::uint8_t>& kinds) {
        const auto& mesh = block.mesh();
        absl::InlinedVector<index_t, 2> corner_vertices;
        absl::InlinedVector<index_t, 3> line_vertices;
        index_t nb_surface_vertices = 0;
        // Vertices are scanned in local order and a tally acts as soon as it reaches its count:
        // with kinds {corner|line, line, corner, surface}, vertex 0 counts one corner and one
        // line, vertex 1 a second line, vertex 2 a second corner, so the edge joining vertices 0
        // and 2 is split and vertex 3 is never examined.
        for (local_index_t v = 0; v < 4; ++v) {
            const auto vertex = mesh.polyhedron_vertex({tetrahedron, v});
            const auto kind = kinds[vertex];
            if ((kind & on_corner) != 0) {
                corner_vertices.push_back(vertex);
                if (corner_vertices.size() == 2) {
                    split_edge(block, tetrahedron, corner_vertices);
                    return;
                }
            }
            if ((kind & on_line) != 0) {
                line_vertices.push_back(vertex);
                if (line_vertices.size() == 3) {
                    split_facet(block, tetrahedron, line_vertices);
                    return;
                }
            }
            // The tetrahedron's barycentre becomes the new vertex.
            if ((kind & on_surface) != 0 && ++nb_surface_vertices == 4) {
                modifier_.split_tetrahedron(block, tetrahedron,
                                            mesh.polyhedron_barycenter(tetrahedron));
                return;
            }
        }
    }

    void split_edge(const Block3D& block, index_t tetrahedron,
                    absl::Span<const index_t> vertices) {
        const auto& mesh = block.mesh();
        const auto edge = mesh.polyhedron_facet_edge_from_vertices(
                                  {vertices[0], vertices[1]}, tetrahedron)
                              .value();
        const auto middle = (mesh.point(vertices[0]) + mesh.point(vertices[1])) * 0.5;
        modifier_.split_edge(block, edge, middle);
    }

    // The facet of the tetrahedron made of the three vertices: the one
    // opposite its fourth vertex.
    void split_facet(const Block3D& block, index_t tetrahedron,
                     absl::Span<const index_t> vertices) {
        const auto& mesh = block.mesh();
        local_index_t opposite = 0;
        // Three of the tetrahedron's four vertices are in the list, so the scan stops at the one
        // local index outside them.
        while (std::find(vertices.begin(), vertices.end(),
                         mesh.polyhedron_vertex({tetrahedron, opposite})) !=
               vertices.end()) {
            ++opposite;
        }
        const auto barycenter = (mesh.point(vertices[0]) + mesh.point(vertices[1]) +
                                 mesh.point(vertices[2])) /
                                3.;
        modifier_.split_facet(block, {tetrahedron, opposite}, barycenter);
    }

    BRep& brep_;
    BRepGeometricModifier modifier_;
};

}  // namespace

class FrameField::Impl {
public:
    explicit Impl(BRep& brep) : brep_(brep), solid_(TetrahedralSolid<3>::create()) {
        check_blocks(brep);
        {
            // The builder is scoped to refinement and is destroyed before the blocks are read for
            // merging.
            BRepBuilder builder{brep};
            FeatureRefinement{brep, builder}.run();
        }
        merge_blocks();
        // One default-constructed frame per merged solid vertex, indexed like the solid's
        // vertices.
        frames_.resize(solid_->nb_vertices());
    }

    const TetrahedralSolid<3>& solid() const { return *solid_; }
    const BRep& brep() const { return brep_; }
    const MeshElement& block_element(index_t tetrahedron) const {
        return block_elements_[tetrahedron];
    }
    const Frame<3>& frame(index_t vertex) const { return frames_[vertex]; }
    void set_frame(index_t vertex, Frame<3> frame) { frames_[vertex] = std::move(frame); }

    // Each direction of every frame becomes its unit vector times scale(point,
    // unit vector).
    template <typename Scale>
    void rescale_directions(const Scale& scale) {
        // Each vertex is read and written by one range only, so no two ranges touch the same
        // frame.
        ostra::parallel_for(tbb::blocked_range<index_t>(0, solid_->nb_vertices()),
                            [&](const tbb::blocked_range<index_t>& range) {
                                for (auto v = range.begin(); v != range.end(); ++v) {
                                    rescale_frame(v, scale);
                                }
                            });
    }

private:
    template <typename Scale>
    void rescale_frame(index_t vertex, const Scale& scale) {
        auto frame = frames_[vertex];
        for (local_index_t d = 0; d < 3; ++d) {
            const auto& direction = frame.direction(d);
            // The unit vector is taken from the current direction, so the result does not depend
            // on its old length: (0, 3, 0) with scale 2 becomes (0, 2, 0).
            const auto unit = direction / direction.length();
            frame.set_direction(d, unit * scale(solid_->point(vertex), unit));
        }
        frames_[vertex] = frame;
    }

    void merge_blocks() {
        auto builder = TetrahedralSolidBuilder<3>::create(*solid_);
        // Solid vertex indices are the model's unique vertices, so a vertex shared by several
        // blocks becomes one solid vertex that tetrahedra of different blocks share.
        builder->create_vertices(brep_.nb_unique_vertices());
        index_t nb_tetrahedra = 0;
        for (const auto& block : brep_.blocks())
            nb_tetrahedra += block.mesh().nb_polyhedra();
        block_elements_.reserve(nb_tetrahedra);
        std::vector<std::vector<index_t>> unique_vertices;
        for (const auto& block : brep_.blocks()) {
            const auto& mesh = block.mesh();
            unique_vertices.push_back(unique_vertices_of(block));
            for (index_t v = 0; v < mesh.nb_vertices(); ++v)
                builder->set_point(unique_vertices.back()[v], mesh.point(v));
        }
        // Blocks are walked in the same order as when unique_vertices was filled, so `b` pairs
        // each block with its own lookup.
        index_t b = 0;
        for (const auto& block : brep_.blocks())
            merge_block(block, unique_vertices[b++], *builder);
        builder->compute_polyhedron_adjacencies();
        solid_->enable_edges();
    }

    // The unique vertex of each of the block's vertices, looked up once
    // rather than for each of their tetrahedra.
    std::vector<index_t> unique_vertices_of(const Block3D& block) const {
        std::vector<index_t> unique(block.mesh().nb_vertices());
        detail::for_each_index(block.mesh().nb_vertices(), [&](index_t v) {
            unique[v] = brep_.unique_vertex({block.component_id(), v});
        });
        return unique;
    }

    void merge_block(const Block3D& block, const std::vector<index_t>& unique_vertices,
                     TetrahedralSolidBuilder<3>& builder) {
        const auto& mesh = block.mesh();
        // Tetrahedra of earlier blocks come first, so the block's tetrahedron t becomes solid
        // tetrahedron offset + t, and block_elements_ is filled in that same order.
        const auto offset = solid_->nb_polyhedra();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            std::array<index_t, 4> vertices{};
            for (local_index_t v = 0; v < 4; ++v)
                vertices[v] = unique_vertices[mesh.polyhedron_vertex({t, v})];
            builder.create_tetrahedron(vertices);
            block_elements_.push_back({block.id(), t});
        }
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            for (local_index_t f = 0; f < 4; ++f) {
                if (const auto adjacent = mesh.polyhedron_adjacent({t, f})) {
                    // Adjacencies are copied within the block, shifted by the offset: with offset
                    // 500, block tetrahedron 3 adjacent to 7 gives solid tetrahedron 503 adjacent
                    // to 507.
                    builder.set_polyhedron_adjacent({offset + t, f}, offset + *adjacent);
                }
            }
        }
    }

    BRep& brep_;
    std::unique_ptr<TetrahedralSolid<3>> solid_;
    std::vector<Frame<3>> frames_;
    std::vector<MeshElement> block_elements_;
};

FrameField::FrameField(BRep& brep) : impl_(std::make_unique<Impl>(brep)) {}
FrameField::FrameField(FrameField&& other) noexcept = default;
FrameField& FrameField::operator=(FrameField&& other) noexcept = default;
FrameField::~FrameField() = default;

const TetrahedralSolid<3>& FrameField::solid() const {
    return impl_->solid();
}
const BRep& FrameField::brep() const {
    return impl_->brep();
}
const MeshElement& FrameField::block_element(index_t tetrahedron) const {
    return impl_->block_element(tetrahedron);
}
const Frame<3>& FrameField::frame(index_t vertex) const {
    return impl_->frame(vertex);
}
void FrameField::set_frame(index_t vertex, Frame<3> frame) {
    impl_->set_frame(vertex, std::move(frame));
}

void FrameField::normalize() {
    // A scale of 1 leaves every direction a unit vector.
    impl_->rescale_directions([](const Point<3>&, const Vector<3>&) { return 1.; });
}

void FrameField::apply_metric(const Metric<3>& metric) {
    impl_->rescale_directions([&metric](const Point<3>& point, const Vector<3>& unit) {
        // Each direction's length becomes the metric's length of its unit vector at the vertex.
        return metric.length(point, unit);
    });
}

void FrameField::apply_inverse_metric(const Metric<3>& metric) {
    impl_->rescale_directions([&metric](const Point<3>& point, const Vector<3>& unit) {
        // The reciprocal of the metric length: a direction the metric measures as 4 gets length
        // 0.25.
        return 1. / metric.length(point, unit);
    });
}

}  // namespace ostra
