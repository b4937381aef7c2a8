/*
 * Builds the library's exception on OstraHybridException with the library name "BRep", a null
 * payload, and the caller's code and message. The move operations and the destructor are defaulted
 * out of line.
 */
#include "brep/ostra_hybrid_brep_exception.h"

namespace ostra {

OstraHybridBRepException::OstraHybridBRepException(std::uint8_t code,
                                                   const std::string& message)
    : OstraHybridException("BRep", nullptr, code, message) {}

OstraHybridBRepException::OstraHybridBRepException(
    OstraHybridBRepException&& other) noexcept = default;

OstraHybridBRepException& OstraHybridBRepException::operator=(
    OstraHybridBRepException&& other) noexcept = default;

OstraHybridBRepException::~OstraHybridBRepException() = default;

}  // namespace ostra
