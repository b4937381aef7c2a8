/*
 * Tests the mesh factory. create_mesh builds a mesh from its type name, optionally cast to an
 * expected base class. create_builder returns the matching builder for a mesh passed either as the
 * base class or as the concrete class. An unknown name, a name of the wrong kind and a mesh class
 * with no builder under its name throw OpenOstraMeshException.
 */
#include "platform/core/mesh/mesh_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/mesh/triangulated_surface_builder.h"

namespace ostra {
namespace {

template <typename Mesh, typename Builder>
void expect_mesh_and_builder() {
    const auto mesh = create_mesh(Mesh::type_name_static());
    // The ASSERT stops the test here, so the later dynamic_cast to Mesh& cannot throw
    // std::bad_cast.
    ASSERT_NE(dynamic_cast<Mesh*>(mesh.get()), nullptr);
    EXPECT_EQ(mesh->type_name(), Mesh::type_name_static());
    // Through the base class and through the kind of mesh alike.
    EXPECT_NE(dynamic_cast<Builder*>(create_builder(*mesh).get()), nullptr);
    EXPECT_NE(dynamic_cast<Builder*>(create_builder(dynamic_cast<Mesh&>(*mesh)).get()),
              nullptr);
}

TEST(MeshFactoryTest, EveryMeshClassHasItsMeshAndBuilder) {
    expect_mesh_and_builder<PointSet<3>, PointSetBuilder<3>>();
    expect_mesh_and_builder<EdgedCurve<3>, EdgedCurveBuilder<3>>();
    expect_mesh_and_builder<TriangulatedSurface<3>, TriangulatedSurfaceBuilder<3>>();
    expect_mesh_and_builder<PolygonalSurface<3>, PolygonalSurfaceBuilder<3>>();
    expect_mesh_and_builder<TetrahedralSolid<3>, TetrahedralSolidBuilder<3>>();
    expect_mesh_and_builder<HybridSolid<3>, HybridSolidBuilder<3>>();
}

TEST(MeshFactoryTest, FactoryBuilderModifiesTheMesh) {
    auto solid = create_mesh<SolidMesh<3>>("HybridSolid3D");
    auto builder = create_builder(*solid);
    builder->create_vertices(5);
    // Five vertices are enough for one pyramid; the count shows the builder acts on the mesh made
    // by the factory.
    builder->create_polyhedron(CellType::pyramid, std::array<index_t, 5>{0, 1, 2, 3, 4});
    EXPECT_EQ(solid->nb_polyhedra(), 1u);
}

// A mesh class the factory does not know.
class UnknownMesh : public PointSet<3> {
public:
    // Reports a name with no builder behind it, so create_builder must fail on it.
    std::string_view type_name() const override { return "UnknownMesh3D"; }
};

TEST(MeshFactoryTest, UnknownKeysAreRejected) {
    EXPECT_THAT([] { create_mesh("Nothing3D"); },
                testing::ThrowsMessage<OpenOstraMeshException>(
                    testing::StrEq("Cannot create mesh with key: Nothing3D")));
    // A point set exists under that name, but it is not a solid, so the typed call throws.
    EXPECT_THROW(create_mesh<SolidMesh<3>>("PointSet3D"), OpenOstraMeshException);
    UnknownMesh mesh;
    EXPECT_THAT([&mesh] { create_builder(mesh); },
                testing::ThrowsMessage<OpenOstraMeshException>(testing::StrEq(
                    "Cannot create mesh builder with key: UnknownMesh3D")));
}

}  // namespace
}  // namespace ostra
