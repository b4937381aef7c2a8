#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of one module of the simplicial remeshing library, under its
// own library name; each brings up the core model module and the model
// modifier. Module is a tag type with a static `name`.
template <typename Module>
class OPENOSTRA_API RemeshingModule : public Library {
public:
    static void initialize();

private:
    friend class Library;
    RemeshingModule() = default;

    void do_initialize() override;
};

namespace remeshing_module {
struct Corner {
    static constexpr const char* name = "RemeshingCorner";
};
struct Line3D {
    static constexpr const char* name = "RemeshingLine3D";
};
struct Surface3D {
    static constexpr const char* name = "RemeshingSurface3D";
};
struct Solid {
    static constexpr const char* name = "RemeshingSolid";
};
struct BRep {
    static constexpr const char* name = "RemeshingBRep";
};
struct Metric {
    static constexpr const char* name = "RemeshingMetric";
};
}  // namespace remeshing_module

using RemeshingCornerLibrary = RemeshingModule<remeshing_module::Corner>;
using RemeshingLine3DLibrary = RemeshingModule<remeshing_module::Line3D>;
using RemeshingSurface3DLibrary = RemeshingModule<remeshing_module::Surface3D>;
using RemeshingSolidLibrary = RemeshingModule<remeshing_module::Solid>;
using RemeshingBRepLibrary = RemeshingModule<remeshing_module::BRep>;
using RemeshingMetricLibrary = RemeshingModule<remeshing_module::Metric>;

extern template class OPENOSTRA_API RemeshingModule<remeshing_module::Corner>;
extern template class OPENOSTRA_API RemeshingModule<remeshing_module::Line3D>;
extern template class OPENOSTRA_API RemeshingModule<remeshing_module::Surface3D>;
extern template class OPENOSTRA_API RemeshingModule<remeshing_module::Solid>;
extern template class OPENOSTRA_API RemeshingModule<remeshing_module::BRep>;
extern template class OPENOSTRA_API RemeshingModule<remeshing_module::Metric>;

}  // namespace ostra
