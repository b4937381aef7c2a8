#pragma once

#include "platform/core/model/brep.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::internal {

// Holds a model at the scale where its metric's smallest target length is
// within a factor of about 1.4 of REFERENCE_LENGTH, for as long as it lives,
// so that the remesh's distance tolerances mean the same for a part drawn in
// millimetres and one drawn in metres. The factor is a power of two: the
// scaling is exact, and the destructor gives the model back its scale bit for
// bit (even when the remesh throws).
class ModelScale {
public:
    static constexpr double REFERENCE_LENGTH = 0.25;

    ModelScale(BRep& model, const ConstantMetric<3>& metric);
    ~ModelScale();
    ModelScale(const ModelScale&) = delete;
    ModelScale& operator=(const ModelScale&) = delete;

    // The metric for the scaled model.
    const ConstantMetric<3>& metric() const { return metric_; }
    // What the model's lengths are multiplied by while this lives.
    double factor() const { return factor_; }

private:
    BRep& model_;
    double factor_;
    ConstantMetric<3> metric_;
};

}  // namespace ostra::internal
