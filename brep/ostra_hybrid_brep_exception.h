#pragma once

#include <cstdint>
#include <string>

#include "common/export.h"
#include "common/ostra_hybrid_exception.h"

namespace ostra {

// The one error type of the remeshing library (library name "BRep"): an
// 8-bit code and the thrower's message, unchanged; the payload is always a
// null pointer. Moved, never copied.
class OSTRA_HYBRID_API OstraHybridBRepException : public OstraHybridException {
public:
    OstraHybridBRepException(std::uint8_t code, const std::string& message);
    OstraHybridBRepException(OstraHybridBRepException&& other) noexcept;
    OstraHybridBRepException& operator=(OstraHybridBRepException&& other) noexcept;
    ~OstraHybridBRepException() override;
};

}  // namespace ostra
