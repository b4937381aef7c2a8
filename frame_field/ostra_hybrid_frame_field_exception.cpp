/*
 * Defines the frame-field error type: the constructor hands the library name "FrameField", the
 * moved payload, the code and the message to OstraHybridException. The move constructor, move
 * assignment and destructor are the defaulted member-wise ones.
 */
#include "frame_field/ostra_hybrid_frame_field_exception.h"

#include <utility>

namespace ostra {

OstraHybridFrameFieldException::OstraHybridFrameFieldException(std::any payload,
                                                               std::uint8_t code,
                                                               const std::string& message)
    : OstraHybridException("FrameField", std::move(payload), code, message) {}

OstraHybridFrameFieldException::OstraHybridFrameFieldException(
    OstraHybridFrameFieldException&& other) noexcept = default;

OstraHybridFrameFieldException& OstraHybridFrameFieldException::operator=(
    OstraHybridFrameFieldException&& other) noexcept = default;

OstraHybridFrameFieldException::~OstraHybridFrameFieldException() = default;

}  // namespace ostra
