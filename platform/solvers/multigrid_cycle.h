#pragma once

namespace ostra::detail {

// The part of one multigrid cycle after its first smoothing sweep (which
// starts from zero and is the caller's): the remaining sweeps before the
// coarse corrections, the corrections, and as many sweeps after them as
// before, so that the cycle is symmetric and can precondition conjugate
// gradients.
template <typename Smooth, typename CorrectFromCoarse>
void finish_symmetric_cycle(int nb_sweeps, int nb_corrections, const Smooth& smooth,
                            const CorrectFromCoarse& correct_from_coarse) {
    for (int sweep = 1; sweep < nb_sweeps; ++sweep) smooth();
    for (int correction = 0; correction < nb_corrections; ++correction)
        correct_from_coarse();
    for (int sweep = 0; sweep < nb_sweeps; ++sweep) smooth();
}

}  // namespace ostra::detail
