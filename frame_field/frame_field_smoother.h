#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "platform/core/geometry/vector.h"

namespace ostra {

// One constrained solid vertex: one axis of its frame should follow
// `direction` (unit), with rows scaled by 100 · weight.
struct NormalConstraint {
    index_t vertex{NO_ID};
    Vector<3> direction;
    double weight{0};
};

// Computes every frame of a FrameField: a smooth octahedral field that
// follows the registered features. Each vertex frame is a nine-coefficient
// harmonic vector; one weighted linear least-squares solve finds them all
// (one smoothness row per edge and coefficient, one constraint row per
// constrained vertex and coefficient with two free variables for the frame's
// turn about the direction), starting from the harmonic of the nearest
// constrained vertex; each solved vector is then projected onto the nearest
// frame.
//
// Registrations are kept per model unique vertex (= solid vertex). When
// smooth_frame_field() runs they become NormalConstraint records:
// - a vertex registered once gets a record with that registration's weight
//   (none for a weight of 0): a line vertex its line tangent (the chord
//   between its neighbours, or the single edge at a line end), a surface
//   vertex the surface's vertex normal, a block vertex its gradient
//   direction;
// - a vertex registered several times gets, unless it is a corner, the tangent
//   of the first line holding it, with weight 1, and nothing if no line holds
//   it.
// Nothing registered at all means add_brep_constraint(1.0).
//
// The field must outlive the smoother. Not copyable, not movable.
class OSTRA_HYBRID_API FrameFieldSmoother {
public:
    explicit FrameFieldSmoother(FrameField& field);
    FrameFieldSmoother(const FrameFieldSmoother&) = delete;
    FrameFieldSmoother& operator=(const FrameFieldSmoother&) = delete;
    ~FrameFieldSmoother();

    // Builds the records from the registrations (appending them to those of
    // earlier runs, so a second run solves with every record twice), solves
    // and overwrites every frame of the field. Logs its phases at trace level,
    // "[FrameFieldSmoother] Assembling matrix", "... Computing initial guess",
    // "... Saving result", "... Completed in <duration>".
    // Throws OstraHybridFrameFieldException (code 0) "[FrameFieldSmoother::
    // compute_normal_constraints] Component type not handled" for a single
    // registration through a corner; std::bad_optional_access for a surface
    // vertex without a normal; OpenOstraException (the Point division error)
    // for a zero line tangent or a zero solved harmonic (so also when no
    // record was built: nothing then moves the harmonics from zero); solver
    // errors pass through. Frames not yet written keep their previous value.
    void smooth_frame_field();

    // The records built by the runs so far, in order.
    const std::vector<NormalConstraint>& normal_constraints() const;

    // Registration only; nothing is merged, so registering a vertex twice
    // leaves it with two entries. add_brep_constraint registers the lines,
    // then the surfaces.
    void add_brep_constraint(double weight);
    void add_lines_constraint(double weight);
    void add_surfaces_constraint(double weight);
    void add_line_constraint(const Line3D& line, double weight);
    void add_surface_constraint(const Surface3D& surface, double weight);
    void add_line_vertex_constraint(const Line3D& line, index_t vertex, double weight);
    void add_surface_vertex_constraint(const Surface3D& surface, index_t vertex,
                                       double weight);

    // Registers the interior (non-border) vertices of every block whose mesh
    // carries a double vertex attribute `attribute_name`, along its gradient:
    // compute_solid_scalar_function_gradient, relaxed once by
    // smooth_vertex_vectors(mesh, gradient, 0.5, all vertices); the relaxed
    // gradient attribute stays on the block mesh. Other blocks are passed over.
    // Throws OpenOstraException (the Point division error) for a zero
    // gradient at an interior vertex.
    void add_gradient_constraint(std::string_view attribute_name, double weight);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
