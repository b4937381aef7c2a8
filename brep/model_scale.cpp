/*
 * Scales a model by a power of two, chosen from its metric, for the lifetime of a ModelScale, and
 * undoes the scaling in the destructor.
 */
#include "brep/model_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/core/model/helpers/brep_scaling.h"

namespace ostra::internal {
namespace {

double power_of_two_factor(const ConstantMetric<3>& metric) {
    const auto lengths = metric.grid_lengths();
    const auto smallest = *std::min_element(lengths.begin(), lengths.end());
    // The exponent is log2 of REFERENCE_LENGTH over the smallest grid length, rounded. A smallest
    // length of 1 gives log2(0.25) = -2, so the factor is 0.25.
    return std::ldexp(1., static_cast<int>(std::lround(
                              std::log2(ModelScale::REFERENCE_LENGTH / smallest))));
}

}  // namespace

ModelScale::ModelScale(BRep& model, const ConstantMetric<3>& metric)
    : model_(model),
      factor_(power_of_two_factor(metric)),
      metric_(metric.scaled(factor_)) {
    // A factor of exactly 1 leaves the model untouched.
    if (factor_ != 1.) scale_brep(model_, factor_);
}

ModelScale::~ModelScale() {
    if (factor_ != 1.) scale_brep(model_, 1. / factor_);
}

}  // namespace ostra::internal
