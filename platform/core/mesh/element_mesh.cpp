/*
 * Stores a mesh's elements as per-element corner ranges over a flat corner-to-vertex array. It
 * also keeps incidence links from each vertex to the corners that use it, an optional
 * inactive-flag array and per-element attributes. Every edit keeps these in step: links follow
 * corner changes, and inactive elements are unlinked. update_tables is called with -1 before an
 * active element changes and with +1 after. inactive_ stays empty while every element is active.
 */
#include "platform/core/mesh/element_mesh.h"

#include <algorithm>
#include <string>

#include "platform/core/mesh/deletion_mapping.h"
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {

void ElementMesh::check_vertices(absl::Span<const index_t> vertices,
                                 std::string_view caller) const {
    for (const auto vertex : vertices) {
        if (vertex >= nb_vertices()) {
            std::string message{"["};
            message.append(builder_name())
                .append("::")
                .append(caller)
                .append("] No vertex ")
                .append(std::to_string(vertex));
            detail::throw_mesh_exception(message);
        }
    }
}

index_t ElementMesh::append_element(absl::Span<const index_t> vertices,
                                    std::string_view caller) {
    // Vertices are checked before anything is pushed, so a bad vertex throws with the mesh
    // unchanged.
    check_vertices(vertices, caller);
    const auto element = nb_elements();
    const auto first_corner = static_cast<index_t>(corner_vertices_.size());
    corners_.push_back(static_cast<index_t>(vertices.size()));
    corner_vertices_.insert(corner_vertices_.end(), vertices.begin(), vertices.end());
    // The link storage is grown first so that the new corner indices are valid for link().
    incidences_.resize_corners(static_cast<index_t>(corner_vertices_.size()));
    for (auto corner = first_corner; corner < corner_vertices_.size(); ++corner) {
        incidences_.link(corner, corner_vertices_[corner]);
    }
    // An empty inactive_ means that all elements are active, so it is only extended once it has
    // been allocated.
    if (!inactive_.empty()) inactive_.push_back(0);
    element_attributes_.resize(nb_elements());
    // Attributes are resized before update_tables runs, so the table update already sees a slot
    // for the new element.
    update_tables(element, 1);
    return element;
}

void ElementMesh::set_corner_vertex(index_t corner, index_t vertex,
                                    std::string_view caller) {
    check_vertices({&vertex, 1}, caller);
    const auto element = corners_.element(corner);
    const bool active = is_element_active(element);
    // A corner of an inactive element is not linked, and remembering this keeps it unlinked after
    // the change.
    const bool was_linked = incidences_.is_linked(corner);
    // The element leaves the tables with its old vertex and re-enters them with the new one.
    if (active) update_tables(element, -1);
    incidences_.unlink(corner, corner_vertices_[corner]);
    corner_vertices_[corner] = vertex;
    if (was_linked) incidences_.link(corner, vertex);
    if (active) update_tables(element, 1);
}

void ElementMesh::deactivate_element(index_t element) {
    // A second call does nothing, so nb_inactive_ counts each element once.
    if (!is_element_active(element)) return;
    update_tables(element, -1);
    for (auto corner = corners_.begin(element); corner < corners_.end(element);
         ++corner) {
        incidences_.unlink(corner, corner_vertices_[corner]);
    }
    // Allocated on the first deactivation, with every element marked active.
    if (inactive_.empty()) inactive_.assign(nb_elements(), 0);
    inactive_[element] = 1;
    ++nb_inactive_;
}

std::vector<index_t> ElementMesh::compact_elements(const std::vector<bool>& to_delete,
                                                   std::string_view caller) {
    // A wrong flag count throws here, before anything changes.
    auto old_to_new = deletion_mapping(to_delete, nb_elements(), caller);
    for (index_t element = 0; element < nb_elements(); ++element) {
        // Only active elements are still in the tables, since deactivate_element already removed
        // the others.
        if (to_delete[element] && is_element_active(element)) update_tables(element, -1);
    }
    compact_element_data(to_delete, old_to_new);
    // A snapshot of which corners are linked is compacted with the same flags as corner_vertices_,
    // so rebuild relinks only the surviving corners that were linked, and inactive elements stay
    // unlinked.
    auto linked = incidences_.linked_corners();
    corners_.compact_slots(corner_vertices_, to_delete);
    corners_.compact_slots(linked, to_delete);
    if (!inactive_.empty()) {
        index_t nb_kept = 0;
        for (index_t element = 0; element < inactive_.size(); ++element) {
            if (!to_delete[element]) inactive_[nb_kept++] = inactive_[element];
        }
        inactive_.resize(nb_kept);
        // The flags are recounted after the removal, and when none are left the vector is freed to
        // return to the all-active state.
        nb_inactive_ =
            static_cast<index_t>(std::count(inactive_.begin(), inactive_.end(), 1));
        if (nb_inactive_ == 0) inactive_.clear();
    }
    // This runs after compact_slots, which still needs the per-element corner ranges of the old
    // layout.
    corners_.compact(to_delete);
    incidences_.rebuild(nb_vertices(), linked,
                        [this](index_t corner) { return corner_vertices_[corner]; });
    element_attributes_.delete_elements(to_delete);
    return old_to_new;
}

void ElementMesh::copy_elements(const ElementMesh& from) {
    // The corners are appended, so this relies on the mesh being empty, as EdgedCurveBuilder::copy
    // checks.
    copy_vertices(from);
    for (index_t element = 0; element < from.nb_elements(); ++element) {
        corners_.push_back(from.corners_.size(element));
    }
    // Corners are numbered alike in every storage, so the flat arrays and
    // the link lists carry over as they are.
    corner_vertices_ = from.corner_vertices_;
    incidences_ = from.incidences_;
    inactive_ = from.inactive_;
    nb_inactive_ = from.nb_inactive_;
    element_attributes_.copy(from.element_attributes_);
}

void ElementMesh::resize_vertices(index_t nb_vertices) {
    incidences_.resize_vertices(nb_vertices);
    VertexSet<3>::resize_vertices(nb_vertices);
}

void ElementMesh::remove_vertices(const std::vector<bool>& to_delete,
                                  const std::vector<index_t>& old_to_new) {
    for (index_t corner = 0; corner < corner_vertices_.size(); ++corner) {
        // The check runs over all corners before any remapping, so a vertex still in use throws
        // with the mesh unchanged.
        if (to_delete[corner_vertices_[corner]]) {
            std::string message{"["};
            message.append(builder_name())
                .append("::delete_vertices] Vertex ")
                .append(std::to_string(corner_vertices_[corner]))
                .append(" is used by ")
                .append(element_name())
                .append(" ")
                .append(std::to_string(corners_.element(corner)));
            detail::throw_mesh_exception(message);
        }
    }
    // Every remaining corner uses a kept vertex, so old_to_new gives a valid new index.
    for (auto& vertex : corner_vertices_) vertex = old_to_new[vertex];
    incidences_.delete_vertices(to_delete);
    VertexSet<3>::remove_vertices(to_delete, old_to_new);
}

std::vector<bool> ElementMesh::isolated_vertices() const {
    std::vector<bool> isolated(nb_vertices());
    for (index_t vertex = 0; vertex < nb_vertices(); ++vertex) {
        // A vertex used only by inactive elements has no linked corners, so it counts as isolated.
        isolated[vertex] = !incidences_.has_corners(vertex);
    }
    return isolated;
}

}  // namespace ostra
