#pragma once

#include <any>
#include <cstdint>
#include <string>

#include "common/export.h"
#include "common/ostra_hybrid_exception.h"

namespace ostra {

// The one error type of the frame-field library (library name "FrameField").
// Its message is the text given by the thrower, unchanged; it is moved, never
// copied.
class OSTRA_HYBRID_API OstraHybridFrameFieldException : public OstraHybridException {
public:
    OstraHybridFrameFieldException(std::any payload, std::uint8_t code,
                                   const std::string& message);
    OstraHybridFrameFieldException(OstraHybridFrameFieldException&& other) noexcept;
    OstraHybridFrameFieldException& operator=(OstraHybridFrameFieldException&& other) noexcept;
    ~OstraHybridFrameFieldException() override;
};

}  // namespace ostra
