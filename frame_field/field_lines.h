#pragma once

#include <memory>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "platform/core/mesh/edged_curve.h"

namespace ostra {

// Short streamlines of a frame field along its three axes, as polylines of
// eleven points: traced from solid vertices at least twice the mean edge
// length away from every earlier line along the same axis, one half mean
// edge length (times the frame direction's length) per step, stopping short
// of the solid's boundary and of earlier lines (a trace that cannot make its
// ten steps is dropped). The coverage of earlier lines persists between
// calls. The field must outlive it and stay unchanged.
class OSTRA_HYBRID_API FieldLines {
public:
    explicit FieldLines(const FrameField& field);
    FieldLines(const FieldLines&) = delete;
    FieldLines& operator=(const FieldLines&) = delete;
    ~FieldLines();

    std::unique_ptr<EdgedCurve<3>> compute_lines();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
