/*
 * Writes several meshes into one VTU file with save_vtu and reads it back through an external
 * Python decoder, so the tests check decoded arrays rather than bytes. decode writes DECODER to
 * the test temp directory, runs it with python3 and parses its output into a map keyed by array
 * name; words splits expected text the same way so both sides compare as strings. Point indices in
 * the file follow the order of the meshes, each mesh's points coming after those of the meshes
 * before it, and each cell's mesh position is stored in the "component" array. Both tests skip
 * when python3 cannot be run.
 */
#include "platform/core/mesh/vtu_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// Parses the file's XML (all but the appended raw block) with Python's
// minidom, decodes every appended array through its offset and block header,
// and prints one line per array: name, components, value count, values.
constexpr const char* DECODER = R"(
import struct, sys, xml.dom.minidom
data = open(sys.argv[1], 'rb').read()
start = data.index(b'<AppendedData encoding="raw">')
assert data.endswith(b'</AppendedData>\n</VTKFile>\n')
dom = xml.dom.minidom.parseString(data[:start] + b'</VTKFile>')
base = data.index(b'_', start) + 1
piece = dom.getElementsByTagName('Piece')[0]
lines = ['points 1 1 ' + piece.getAttribute('NumberOfPoints'),
         'cells 1 1 ' + piece.getAttribute('NumberOfCells')]
formats = {'Float64': 'd', 'Int64': 'q', 'Int32': 'i', 'UInt8': 'B'}
for array in dom.getElementsByTagName('DataArray'):
    name = array.getAttribute('Name') or 'Points'
    if array.getAttribute('format') == 'ascii':
        values = array.firstChild.data.split()
    else:
        offset = base + int(array.getAttribute('offset'))
        size, = struct.unpack_from('<Q', data, offset)
        code = formats[array.getAttribute('type')]
        count = size // struct.calcsize(code)
        values = [repr(v) for v in struct.unpack_from('<%d%s' % (count, code), data, offset + 8)]
    components = array.getAttribute('NumberOfComponents') or '1'
    lines.append(' '.join([name, components, str(len(values))] + values))
open(sys.argv[2], 'w').write('\n'.join(lines) + '\n')
)";

// One decoded array: its NumberOfComponents (1 when the attribute is absent) and its values as the
// strings Python's repr printed, so floats read "0.0", "-2.0" or "nan" and are compared as text.
struct DecodedArray {
    int nb_components;
    std::vector<std::string> values;
};

// The EXPECT on the exit code is not fatal: on failure the function still reads whatever the
// output file holds. Two pseudo-arrays, "points" and "cells", carry the piece's NumberOfPoints and
// NumberOfCells as one value each, and the unnamed point array is keyed "Points".
std::map<std::string, DecodedArray> decode(const std::string& vtu) {
    const auto script = testing::TempDir() + "vtu_decoder.py";
    const auto decoded = testing::TempDir() + "vtu_decoded.txt";
    std::ofstream{script} << DECODER;
    const auto command = "python3 " + script + " " + vtu + " " + decoded;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::map<std::string, DecodedArray> arrays;
    std::ifstream input{decoded};
    for (std::string line; std::getline(input, line);) {
        std::istringstream words{line};
        std::string name;
        DecodedArray array;
        std::size_t count = 0;
        // Each line reads "name components count values...", and count sizes the vector so that
        // exactly that many words are read.
        words >> name >> array.nb_components >> count;
        array.values.resize(count);
        for (auto& value : array.values) words >> value;
        // A name seen twice keeps only its last line.
        arrays[name] = array;
    }
    return arrays;
}

// Splits on whitespace so an expected list can be written as one string.
std::vector<std::string> words(const std::string& text) {
    std::istringstream stream{text};
    std::vector<std::string> result;
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

TEST(VtuWriterTest, MeshesOfEveryKindBecomeOnePieceWithTheirCellsAndData) {
    if (std::system("python3 -c pass") != 0)
        GTEST_SKIP() << "python3 is needed to read the file";
    // The fixture block holds a hexahedron, a pyramid and a tetrahedron on ten points, which
    // become file points 0 to 9.
    const auto block = test::hexahedron_pyramid_tetrahedron();
    auto prism = HybridSolid<3>::create();
    auto prism_builder = HybridSolidBuilder<3>::create(*prism);
    for (const auto& p :
         {test::point(0, 0, 0), test::point(1, 0, 0), test::point(0, 1, 0),
          test::point(0, 0, 1), test::point(1, 0, 1), test::point(0, 1, 1)}) {
        prism_builder->create_point(p);
    }
    // The prism in this code's vertex order: the bottom triangle 0 1 2, then the top 3 4 5 above
    // it.
    prism_builder->create_prism({0, 1, 2, 3, 4, 5});
    const auto surface = test::quadrangle_and_triangle();
    auto height =
        surface->vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
            "height", 0.);
    // Surface vertex 4 becomes file point 16 + 4 = 20, and the other surface vertices keep the
    // default 0.
    height->set_value(4, 2.5);
    auto curve = EdgedCurve<3>::create();
    auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
    for (index_t v = 0; v < 3; ++v) curve_builder->create_point(test::point(v, 2, 0));
    curve_builder->create_edge(0, 1);
    curve_builder->create_edge(1, 2);
    auto points = PointSet<3>::create();
    auto points_builder = PointSetBuilder<3>::create(*points);
    points_builder->create_point(test::point(0, 0, 5));
    points_builder->create_point(test::point(0, 0, 6));
    // Only the point set has "velocity", so its second point, file point 25, ends the array with 1
    // -2 3.
    points->vertex_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("velocity", Vector<3>{})
        ->set_value(1, Vector<3>{{1, -2, 3}});

    const auto path = testing::TempDir() + "meshes.vtu";
    const std::vector<NamedMesh> meshes{{"block", *block},
                                        {"prism", *prism},
                                        {"surface", *surface},
                                        {"curve", *curve},
                                        {"points", *points}};
    save_vtu(meshes, path);
    auto arrays = decode(path);

    // Points are 10 + 6 + 5 + 3 + 2 and cells 3 + 1 + 2 + 2 + 2, from block, prism, surface, curve
    // and point set.
    EXPECT_EQ(arrays["points"].values, words("26"));
    EXPECT_EQ(arrays["cells"].values, words("10"));
    EXPECT_EQ(arrays["Points"].nb_components, 3);
    EXPECT_EQ(arrays["Points"].values.size(), 78u);
    EXPECT_EQ(arrays["types"].values, words("12 14 10 13 9 5 3 3 1 1"));
    EXPECT_EQ(arrays["element_type"].values, arrays["types"].values);
    EXPECT_EQ(arrays["component"].values, words("0 0 0 1 2 2 3 3 4 4"));
    // Offsets are running vertex counts: 8 + 5 + 4 = 17 ends the block, 23 the prism, 27 and 30
    // the quadrangle and triangle, then two edges and two single vertices reach 36.
    EXPECT_EQ(arrays["offsets"].values, words("8 13 17 23 27 30 32 34 35 36"));
    const auto& connectivity = arrays["connectivity"].values;
    ASSERT_EQ(connectivity.size(), 36u);
    // The prism in VTK's wedge order, after the block's ten points.
    EXPECT_EQ(
        std::vector<std::string>(connectivity.begin() + 17, connectivity.begin() + 23),
        words("10 12 11 13 15 14"));
    // The surface's triangle: its local vertices 1 4 2 shifted by the 16 points written before the
    // surface.
    EXPECT_EQ(
        std::vector<std::string>(connectivity.begin() + 27, connectivity.begin() + 30),
        words("17 20 18"));
    // The two vertex cells of the point set: its points 0 and 1 shifted by 24.
    EXPECT_EQ(std::vector<std::string>(connectivity.begin() + 34, connectivity.end()),
              words("24 25"));

    const auto& heights = arrays["height"].values;
    ASSERT_EQ(heights.size(), 26u);
    // A block point is NaN because the block has no "height", while file point 16 is surface
    // vertex 0 with the default value.
    EXPECT_EQ(heights[0], "nan");
    EXPECT_EQ(heights[16], "0.0");
    EXPECT_EQ(heights[20], "2.5");
    EXPECT_EQ(arrays["velocity"].nb_components, 3);
    // The last three values are the velocity of file point 25.
    EXPECT_EQ(std::vector<std::string>(arrays["velocity"].values.end() - 3,
                                       arrays["velocity"].values.end()),
              words("1.0 -2.0 3.0"));
    // "block" then "prism", each string's character codes ended by 0.
    EXPECT_EQ(std::vector<std::string>(arrays["component_names"].values.begin(),
                                       arrays["component_names"].values.begin() + 12),
              words("98 108 111 99 107 0 112 114 105 115 109 0"));
}

// Cell data for some meshes only (the program's per-cell measures on blocks):
// NaN on the cells of the others, and a count that does not fit refused.
TEST(VtuWriterTest, CellArraysFollowTheirMeshesWithNanElsewhere) {
    if (std::system("python3 -c pass") != 0)
        GTEST_SKIP() << "python3 is needed to read the file";
    const auto block = test::hexahedron_pyramid_tetrahedron();
    const auto surface = test::quadrangle_and_triangle();
    const std::vector<NamedMesh> meshes{{"surface", *surface}, {"block", *block}};
    const auto path = testing::TempDir() + "cell_arrays.vtu";
    VtuExtraArrays extra;
    // One list per mesh, in the order of meshes: the surface gives none, the block one value per
    // cell.
    extra.measure_cell_data = {{"quality", {{}, {0.5, -1, 1}}}};
    save_vtu(meshes, extra, path);
    // The surface's two cells come first as NaN, then the block's three values.
    EXPECT_EQ(decode(path)["quality"].values, words("nan nan 0.5 -1.0 1.0"));
    // One value for a block of three cells does not match its cell count, so save_vtu throws.
    extra.measure_cell_data = {{"quality", {{}, {0.5}}}};
    EXPECT_THROW(save_vtu(meshes, extra, path), OpenOstraException);
}

}  // namespace
}  // namespace ostra
